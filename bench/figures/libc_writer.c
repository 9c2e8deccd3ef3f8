/* The reference for start-up, memory and waiting: a program linked with
 * libc alone that writes the bytes of a file (another program's first
 * frame) to its terminal in one go, then waits in read() for a key. */
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  static char bytes[1 << 16];
  if (argc < 2) return 2;
  const int file = open(argv[1], O_RDONLY);
  if (file < 0) return 1;
  const ssize_t length = read(file, bytes, sizeof bytes);
  close(file);
  if (length > 0 && write(STDOUT_FILENO, bytes, (size_t)length) != length) return 1;
  char key;
  return read(STDIN_FILENO, &key, 1) < 0;
}
