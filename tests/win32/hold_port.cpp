// Another program holding a COM port, as a serial monitor would: opens COM<argv[1]>, says
// "held" on stdout and keeps the port until its standard input ends.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: hold_port N\n", stderr);
    return 2;
  }
  const std::wstring name = L"\\\\.\\COM" + std::wstring(argv[1], argv[1] + std::strlen(argv[1]));
  const HANDLE port = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_port: cannot open COM%s: error %lu\n", argv[1], GetLastError());
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  CloseHandle(port);
  return 0;
}
