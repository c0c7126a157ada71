// The floor of the pick file's cost: exactly the system calls the program makes for the pick file of a
// run (the open that finds no file, the creation and the open again, the checks of the opened file, the
// cut when the file holds more than nothing, one write per 512 bytes, the close) and its delete, with
// nothing computed. Usage: pick_file_floor PATH BYTES
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pick_file_floor PATH BYTES\n");
    return 2;
  }
  const std::string path = argv[1];
  long remaining = std::atol(argv[2]);
  const std::string directory = path.substr(0, path.find_last_of('/'));
  constexpr int kOpenFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

  // The open of a missing file, the look at its directory, the creation, and the open again.
  if (open(path.c_str(), kOpenFlags) >= 0) Fail("the pick file exists already");
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0) Fail("stat of the directory");
  int created = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  if (created < 0 || close(created) != 0) Fail("create");
  int fd = open(path.c_str(), kOpenFlags);
  if (fd < 0) Fail("open");
  if (fstat(fd, &status) != 0) Fail("fstat");
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) Fail("fcntl");

  // The first flush: the position, the size, and the cut only when the file is longer.
  off_t position = lseek(fd, 0, SEEK_CUR);
  if (position < 0 || fstat(fd, &status) != 0) Fail("lseek, fstat");
  if (status.st_size != position && ftruncate(fd, position) != 0) Fail("ftruncate");

  std::array<char, 512> block{};
  while (remaining > 0) {
    const size_t count = remaining < 512 ? static_cast<size_t>(remaining) : block.size();
    if (write(fd, block.data(), count) != static_cast<ssize_t>(count)) Fail("write");
    remaining -= static_cast<long>(count);
  }
  if (close(fd) != 0) Fail("close");
  if (unlink(path.c_str()) != 0) Fail("unlink");
  return 0;
}
