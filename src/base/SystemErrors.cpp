/*
 * Translates errno values into Russian phrases and puts them into exception texts. ExceptionText
 * finds the library's own wording inside what() and swaps it for the phrase from SystemErrorText,
 * so the caller's words and the paths around it survive.
 */
#include "base/SystemErrors.h"

#include <cerrno>
#include <system_error>

std::string SystemErrorText(int Errno) {
  switch (Errno) {
  case ENOSPC:
  case EDQUOT:
    return "нет места на диске";
  case EFBIG:
    return "файл слишком велик";
  case EACCES:
  case EPERM:
    return "нет доступа";
  case EROFS:
    return "файловая система только для чтения";
  case ENOENT:
    return "файл или папка не найдены";
  case ENOTDIR:
    return "в пути есть файл там, где должна быть папка";
  case EISDIR:
    return "на месте файла папка";
  case EEXIST:
    return "файл или папка уже существуют";
  case ENOTEMPTY:
    return "папка не пуста";
  case EIO:
    return "ошибка ввода-вывода (диск или сетевая папка неисправны)";
  case EBUSY:
  case ETXTBSY:
    return "файл занят";
  // On Linux EAGAIN has the same value, so it gets this text too, and a separate case for it would
  // not compile.
  case EWOULDBLOCK:
    return "файл занят другой программой";
  case ENAMETOOLONG:
    return "слишком длинное имя файла";
  case EMFILE:
  case ENFILE:
    return "открыто слишком много файлов";
  case ENOMEM:
    return "недостаточно памяти";
  case EXDEV:
    return "файлы на разных дисках";
  case ELOOP:
    return "слишком много символических ссылок";
  case EINVAL:
    return "недопустимое значение";
  case ESTALE:
  case ENOTCONN:
  case EHOSTDOWN:
  case ETIMEDOUT:
    return "сетевая папка недоступна";
  case 0:
    return "неизвестная ошибка";
  default:
    return "системная ошибка " + std::to_string(Errno);
  }
}

std::string ExceptionText(const std::exception& E) {
  std::string Text = E.what();
  const auto* System = dynamic_cast<const std::system_error*>(&E);
  if (!System)
    return Text;
  const std::error_code& Code = System->code();
  // Codes of other categories are not errno values: a stream error with value 1 would otherwise
  // read as EPERM.
  if (Code.category() != std::generic_category() && Code.category() != std::system_category())
    return Text;
  // what() holds the library's text of the code (after the caller's words, and before the
  // paths of a file-system error): that part is replaced, the rest kept.
  const std::string Library = Code.message();
  // The last match is taken, as the caller's words before it may contain the same phrase. An empty
  // library text would match anywhere, so it counts as not found.
  const auto Pos = Library.empty() ? std::string::npos : Text.rfind(Library);
  // With nothing to replace, the reason is added at the end instead.
  if (Pos == std::string::npos)
    return Text + ": " + SystemErrorText(Code.value());
  return Text.replace(Pos, Library.size(), SystemErrorText(Code.value()));
}
