#pragma once
// The system's reason for a failure in the practitioner's words: the window and the command
// line both show these instead of the C library's English texts.
#include <exception>
#include <string>

// The reason behind a system error code (errno), in Russian: "нет места на диске",
// "нет доступа", ... Codes without words of their own give "системная ошибка N".
std::string SystemErrorText(int Errno);

// The text of an exception for a message: what() of a system error with its reason given by
// SystemErrorText instead of the library's text; what() of any other exception as it is.
std::string ExceptionText(const std::exception& E);
