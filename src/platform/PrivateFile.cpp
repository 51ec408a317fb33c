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

bool readRegularFile(const QString &path, QByteArray *bytes, QString *error)
{
    const auto fail = [&](int code) {
        if (error)
            *error = systemError(code);
        return false;
    };
    // Not blocking: a FIFO in the file's place would otherwise wait for a writer forever.
    Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        return fail(errno);
    struct stat status
    {};
    if (::fstat(file.get(), &status) != 0)
        return fail(errno);
    if (!S_ISREG(status.st_mode)) {
        if (error)
            *error = QStringLiteral("not a regular file");
        return false;
    }
    // Read straight into the result: a large file is held once.
    QByteArray read(qsizetype(status.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == read.size())
            read.resize(read.size() + 64 * 1024); // the file grew meanwhile
        const ssize_t got = ::read(file.get(), read.data() + filled, size_t(read.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (got == 0)
            break;
        filled += got;
    }
    read.truncate(filled);
    *bytes = std::move(read);
    return true;
}

} // namespace tamlo
