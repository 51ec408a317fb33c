#include "platform/PrivateFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamlo {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Closes the descriptor on every path that leaves early.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    // Closes now; false (errno set) when the close reports an error, which for a
    // file just written can be the first sign of a failed write.
    bool close()
    {
        const int fd = std::exchange(m_fd, -1);
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(std::min<qint64>(size, qint64(1) << 30)));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

bool replaceFileContents(const QString &path, const QByteArray &bytes, unsigned permissions, QString *error)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(path);
    // Hidden, so that nothing that lists the folder by name takes it for the file.
    QByteArray temporary = QFile::encodeName(info.path() + QStringLiteral("/.") + info.fileName()) + ".XXXXXX";

    const auto fail = [&](int code) {
        ::unlink(temporary.constData());
        if (error)
            *error = systemError(code);
        return false;
    };

    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    Descriptor file(fd);
    if (::fchmod(fd, mode_t(permissions)) != 0 || !writeAll(fd, bytes.constData(), bytes.size()) || ::fsync(fd) != 0 ||
        !file.close())
        return fail(errno);
    if (::rename(temporary.constData(), target.constData()) != 0)
        return fail(errno);

    // The rename itself reaches the disk with the folder; the file is in place already,
    // so a folder that cannot be synced (some file systems refuse) changes nothing.
    Descriptor folder(::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    return true;
}

bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *error)
{
    return replaceFileContents(path, bytes, 0600, error);
}

QString byteSizeText(qint64 bytes)
{
    constexpr qint64 kMegabyte = qint64(1) << 20;
    constexpr qint64 kGigabyte = qint64(1) << 30;
    const auto scaled = [&](qint64 unit, const char *name) -> QString {
        const QString number =
            bytes % unit == 0 ? QString::number(bytes / unit) : QString::number(double(bytes) / double(unit), 'f', 1);
        return number + u' ' + QLatin1StringView(name);
    };
    if (bytes >= kGigabyte)
        return scaled(kGigabyte, "GB");
    if (bytes >= kMegabyte)
        return scaled(kMegabyte, "MB");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

FileRead readRegularFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *error)
{
    const auto fail = [&](FileRead how, const QString &reason) {
        if (error)
            *error = reason;
        return how;
    };
    const auto tooLarge = [&](qint64 size) {
        return fail(FileRead::tooLarge, byteSizeText(size) + QStringLiteral(", more than the ") +
                                            byteSizeText(maxBytes) + QStringLiteral(" it may hold"));
    };
    // Not blocking: a FIFO in the file's place would otherwise wait for a writer
    // forever. Not following a link: what it points to is not ours to read.
    Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
    if (file.get() < 0) {
        const int code = errno;
        if (code == ENOENT)
            return fail(FileRead::missing, systemError(code));
        if (code == ELOOP)
            return fail(FileRead::link, QStringLiteral("a link, which is not followed"));
        return fail(FileRead::failed, systemError(code));
    }
    struct stat status
    {};
    if (::fstat(file.get(), &status) != 0)
        return fail(FileRead::failed, systemError(errno));
    if (!S_ISREG(status.st_mode))
        return fail(FileRead::notRegular, QStringLiteral("not a regular file"));
    if (qint64(status.st_size) > maxBytes)
        return tooLarge(qint64(status.st_size));
    // Read straight into the result: a large file is held once.
    QByteArray read(qsizetype(status.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == read.size()) {
            // The file grew meanwhile: a little more room, never past the limit (and
            // one byte beyond it, to see that it went past).
            if (read.size() > maxBytes)
                return tooLarge(read.size());
            read.resize(qsizetype(std::min<qint64>(read.size() + 64 * 1024, maxBytes + 1)));
        }
        const ssize_t got = ::read(file.get(), read.data() + filled, size_t(read.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(FileRead::failed, systemError(errno));
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > maxBytes)
        return tooLarge(filled);
    read.truncate(filled);
    *bytes = std::move(read);
    return FileRead::ok;
}

} // namespace tamlo
