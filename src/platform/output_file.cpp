/*
 * Checks what a path names and whether its folder can take a file, then swaps the new contents in
 * with one rename, so a reader opening the path gets the old file or the complete new one. The
 * check runs before the temporary file is made and again after it is closed. Write, mode, sync and
 * close errors are held in one variable, so they all reach the same unlink and throw at the end.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/excerpt.h"

namespace resort {
namespace {

std::string folderOf(const std::string& path) {
    // "out/a.json" gives "out", "a.json" gives "." and "/a.json" gives "/", where the plain
    // substring would be empty.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

[[noreturn]] void fail(const std::string& path, const std::string& why) {
    throw std::runtime_error("cannot write " + excerpt(path, 200) + ": " + why);
}

}  // namespace

std::string outputFileProblem(const std::string& path) {
    if (path.empty()) return "no file name given";
    if (path.back() == '/') return "names a folder, not a file";
    struct stat st {};
    // lstat looks at a link itself, where stat would report its target; a missing file (ENOENT)
    // goes on to the folder checks.
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return "is a symbolic link";
        if (S_ISDIR(st.st_mode)) return "is a directory";
        if (!S_ISREG(st.st_mode)) return "is not a regular file";
    } else if (errno != ENOENT) {
        return std::strerror(errno);
    }
    struct stat folder {};
    if (::stat(folderOf(path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return "its folder does not exist";
    if (::access(folderOf(path).c_str(), W_OK) != 0) return "its folder is not writable";
    return {};
}

void writeOutputFile(const std::string& path, std::string_view bytes) {
    if (const std::string problem = outputFileProblem(path); !problem.empty()) fail(path, problem);
    std::string temp = path + ".tmp-XXXXXX";
    // mkstemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());  // a new file of our own, never one that was there
    if (fd < 0) fail(path, std::strerror(errno));
    temp = name.data();
    size_t written = 0;
    int error = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        // A write may take only part of the bytes; the loop resumes after them.
        written += static_cast<size_t>(n);
    }
    // mkstemp creates the file with owner-only access.
    if (error == 0 && ::fchmod(fd, 0644) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    // Checked again just before the rename: what took the name meanwhile is left alone too.
    const std::string problem = error ? std::string(std::strerror(error)) : outputFileProblem(path);
    if (problem.empty() && ::rename(temp.c_str(), path.c_str()) == 0) return;
    // Read errno before unlink can change it.
    const std::string why = problem.empty() ? std::string(std::strerror(errno)) : problem;
    ::unlink(temp.c_str());
    fail(path, why);
}

}  // namespace resort
