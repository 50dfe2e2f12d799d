#include "canvas.h"
#include "system_message.h"

#include "vx_gdiplus_standin.h"

#include <png.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

namespace vxhost {
namespace {

// libpng reports an error here and then gives up by a long jump; the
// message is kept for vxhost's one line, and libpng prints nothing.
struct PngFailure {
    char message[256] = "";
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message != nullptr ? message : "PNG error");
    png_longjmp(png, 1);
}

// A warning stops nothing and is not printed.
void onPngWarning(png_structp, png_const_charp) {}

void writeBytes(png_structp png, png_bytep data, size_t size)
{
    errno = 0;
    if (std::fwrite(data, 1, size, static_cast<FILE*>(png_get_io_ptr(png))) != size)
        png_error(png, std::strerror(errno != 0 ? errno : EIO));
}

// The stream is flushed once, when the picture is whole.
void flushNothing(png_structp) {}

// Rows of 8-bit R, G, B, A into file; answers libpng's or the system's
// message, or nothing when all of it is written out.
std::string encode(FILE* file, const uint32_t* source, int32_t w, int32_t h)
{
    std::vector<png_byte> row;
    try {
        row.resize(static_cast<size_t>(w) * 4);
    } catch (const std::bad_alloc&) {
        return std::strerror(ENOMEM);
    }
    PngFailure failure;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return failure.message[0] != '\0' ? failure.message : std::strerror(ENOMEM);
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return failure.message;
    }
    png_set_write_fn(png, file, writeBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t argb = source[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            png_byte* out = &row[static_cast<size_t>(x) * 4];
            out[0] = static_cast<png_byte>(argb >> 16);
            out[1] = static_cast<png_byte>(argb >> 8);
            out[2] = static_cast<png_byte>(argb);
            out[3] = static_cast<png_byte>(argb >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    errno = 0;
    if (std::fflush(file) != 0)
        return errnoMessage(errno);
    return {};
}

// Encodes into file and closes it; answers what went wrong, or nothing.
std::string writeAndClose(FILE* opened, const uint32_t* source, int32_t w, int32_t h)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(opened, &std::fclose);
    std::string failure = encode(file.get(), source, w, h);
    errno = 0;
    if (std::fclose(file.release()) != 0 && failure.empty())
        failure = errnoMessage(errno);
    return failure;
}

// The folder part of a path: "." for none.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name a chain of symbolic links at path leads to, whether or not a
// file of that name exists; path itself when it is no link.
std::string followLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link;
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            break;
        char text[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), text, sizeof text);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof text)
            break;
        const std::string to(text, static_cast<size_t>(n));
        path = to[0] == '/' ? to : folderOf(path) + "/" + to;
    }
    return path;
}

// A new file of this process's own, removed again unless taken away
// (path cleared).
struct TemporaryFile {
    std::string path;
    int fd = -1;

    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!path.empty())
            ::unlink(path.c_str());
    }

    // In the folder of name, under a name of its own: never an existing
    // file. Permissions as for any new file (0666 less the umask). False,
    // with errno set, when the folder takes no new file.
    bool createBeside(const std::string& name)
    {
        const std::string folder = folderOf(name);
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) ^
                                        (static_cast<unsigned long long>(now.tv_sec) << 20);
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            char tail[64];
            std::snprintf(tail, sizeof tail, "/.vxhost-%ld-%llx.tmp", static_cast<long>(::getpid()), seed + attempt);
            std::string candidate = folder + tail;
            errno = 0;
            fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                path = std::move(candidate);
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }
};

} // namespace

Canvas::Canvas(int32_t width, int32_t height)
{
    hdc = VxGdipCreateCanvas(width, height);
    if (hdc == nullptr)
        throw DrawingUnavailable("no memory for a canvas of " + std::to_string(width) + " x " + std::to_string(height));
}

Canvas::~Canvas()
{
    VxGdipDeleteCanvas(static_cast<HDC>(hdc));
}

int32_t Canvas::width() const
{
    return VxGdipCanvasWidth(static_cast<HDC>(hdc));
}

int32_t Canvas::height() const
{
    return VxGdipCanvasHeight(static_cast<HDC>(hdc));
}

const uint32_t* Canvas::pixels() const
{
    return VxGdipCanvasPixels(static_cast<HDC>(hdc));
}

uint32_t Canvas::pixel(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= width() || y >= height())
        throw std::out_of_range("no pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") on the canvas");
    return pixels()[static_cast<size_t>(y) * static_cast<size_t>(width()) + static_cast<size_t>(x)];
}

void Canvas::writePng(const std::string& path) const
{
    const int32_t w = width();
    const int32_t h = height();
    if (w <= 0 || h <= 0)
        throw PngNotWritten("the canvas is empty");
    const auto inPlace = [&] {
        errno = 0;
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            throw PngNotWritten(errnoMessage(errno));
        const std::string failure = writeAndClose(file, pixels(), w, h);
        if (!failure.empty())
            throw PngNotWritten(failure);
    };

    struct stat target;
    const bool exists = ::stat(path.c_str(), &target) == 0;
    // A path that cannot be looked at: opening it tells why.
    if (!exists && errno != ENOENT)
        return inPlace();
    if (exists && !S_ISREG(target.st_mode))
        return inPlace();
    const std::string name = followLinks(path);
    if (exists) {
        // Links that name no file (/proc/self/fd/N of a deleted file) lead
        // to the open file only.
        struct stat named;
        if (::stat(name.c_str(), &named) != 0 || named.st_dev != target.st_dev || named.st_ino != target.st_ino)
            return inPlace();
        // A file that may not be written is not replaced either.
        if (::access(name.c_str(), W_OK) != 0)
            throw PngNotWritten(errnoMessage(errno));
    }

    TemporaryFile temporary;
    if (!temporary.createBeside(name)) {
        if (exists)
            return inPlace();
        throw PngNotWritten(errnoMessage(errno));
    }
    if (exists) {
        // The replaced file's owner and group where the system lets, else
        // its group alone, else the writer's; then its permission bits,
        // which a change of owner may clear.
        const bool sameOwner = target.st_uid == ::geteuid() && target.st_gid == ::getegid();
        if (!sameOwner && ::fchown(temporary.fd, target.st_uid, target.st_gid) != 0)
            static_cast<void>(::fchown(temporary.fd, static_cast<uid_t>(-1), target.st_gid) == 0);
        ::fchmod(temporary.fd, target.st_mode & 0777);
    }
    errno = 0;
    FILE* file = ::fdopen(temporary.fd, "wb");
    if (file == nullptr)
        throw PngNotWritten(errnoMessage(errno));
    temporary.fd = -1; // the stream closes it
    const std::string failure = writeAndClose(file, pixels(), w, h);
    if (!failure.empty())
        throw PngNotWritten(failure);
    if (::rename(temporary.path.c_str(), name.c_str()) != 0)
        throw PngNotWritten(errnoMessage(errno));
    temporary.path.clear();
}

bool readPng(const std::string& path, Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    picture.width = static_cast<int32_t>(image.width);
    picture.height = static_cast<int32_t>(image.height);
    picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const png_byte* p = &bytes[i * 4];
        picture.pixels[i] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    return true;
}

std::vector<std::string> gdiplusCallLog()
{
    std::vector<std::string> log;
    const int32_t n = VxGdipLogCount();
    for (int32_t i = 0; i < n; ++i)
        log.emplace_back(VxGdipLogLine(i));
    return log;
}

void clearGdiplusCallLog()
{
    VxGdipClearLog();
}

int32_t liveGdiplusObjects()
{
    return VxGdipLiveObjects();
}

int32_t liveGdiplusStartups()
{
    return VxGdipLiveTokens();
}

void setGdiplusFailure(const std::string& function, int32_t status)
{
    VxGdipSetFailure(function.c_str(), status);
}

void clearGdiplusFailures()
{
    VxGdipClearFailures();
}

} // namespace vxhost
