/*
 * Cuts file names at their last period and last slash, and opens input files with an error that
 * gives the system's reason.
 */
#include "io/filenames.h"

#include "io/textinput.h"
#include "model/ezel_exception.h"

#include <cerrno>
#include <cstring>

namespace korvane {

std::string UpperFileExt(std::string_view fileName)
{
    std::size_t dot = fileName.rfind('.');
    std::size_t slash = fileName.rfind('/');
    // A period inside a folder name does not count: "data.v2/leaf" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return UpperCase(fileName.substr(dot));
}

std::string ExtractFileName(std::string_view fileName)
{
    std::size_t slash = fileName.rfind('/');
    return std::string(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
}

void OpenInputFile(const std::string& fileName, std::ifstream& in)
{
    // Cleared first, so that an earlier failure's code is not reported as the reason here.
    errno = 0;
    in.open(fileName, std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        std::string reason = errno != 0 ? std::strerror(errno) : "cannot be opened";
        throw EInOutError("Cannot open file " + fileName + ": " + reason);
    }
}

} // namespace korvane
