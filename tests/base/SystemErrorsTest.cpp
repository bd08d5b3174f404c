/*
 * Checks that error codes become Russian reasons and that exception texts carry such a reason in
 * place of the library's English one. The codes are tried directly first, then through a
 * system_error, a filesystem_error with two paths and an exception that has no code.
 */
#include "base/SystemErrors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

TEST(SystemErrors, CommonReasonsInWordsAndTheLibraryTextReplaced) {
  // EACCES and EPERM share one text; a code without words of its own, such as 12345, is shown by
  // its number.
  const std::pair<int, const char*> Words[] = {
      {ENOSPC, "нет места на диске"},
      {EACCES, "нет доступа"},
      {EPERM, "нет доступа"},
      {EROFS, "файловая система только для чтения"},
      {ENOENT, "файл или папка не найдены"},
      {EIO, "ошибка ввода-вывода (диск или сетевая папка неисправны)"},
      {EFBIG, "файл слишком велик"},
      {12345, "системная ошибка 12345"},
  };
  for (const auto& [Code, Text] : Words)
    EXPECT_EQ(SystemErrorText(Code), Text) << Code;

  const std::system_error Plain(ENOSPC, std::generic_category(), "не удалось записать /db/x");
  EXPECT_EQ(ExceptionText(Plain), "не удалось записать /db/x: нет места на диске");
  // A file-system error keeps its paths after the reason.
  const std::filesystem::filesystem_error Fs(
      "cannot copy", "/a", "/b", std::make_error_code(std::errc::read_only_file_system));
  const std::string FsText = ExceptionText(Fs);
  EXPECT_NE(FsText.find("файловая система только для чтения"), std::string::npos) << FsText;
  EXPECT_NE(FsText.find("/a"), std::string::npos) << FsText;
  EXPECT_EQ(FsText.find("Read-only"), std::string::npos) << FsText;
  EXPECT_EQ(ExceptionText(std::runtime_error("как есть")), "как есть");
}
