#pragma once
// The toolkit needs an application object (fonts, pictures, painting). Commands that draw
// make one when the process has none, on the offscreen platform unless another was asked for.
#include <QGuiApplication>

#include <memory>

std::unique_ptr<QGuiApplication> EnsureGuiApplication();
