#include "input_file.h"
#include "text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <io.h>

namespace vxhost {

// _read in binary mode is ReadFile: on a pipe it returns what has arrived.
InputFile::InputFile(const std::string& path)
    : descriptor(_wopen(reinterpret_cast<const wchar_t*>(utf8ToUtf16(path).c_str()), _O_RDONLY | _O_BINARY | _O_NOINHERIT)),
      failure(descriptor < 0 ? errno : 0)
{
}

InputFile::~InputFile()
{
    if (descriptor >= 0)
        _close(descriptor);
}

int64_t InputFile::readSome(char* into, size_t size)
{
    return _read(descriptor, into, static_cast<unsigned>(std::min<size_t>(size, INT_MAX)));
}

} // namespace vxhost
