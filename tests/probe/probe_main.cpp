/*
 * Collects probe commands from static registrars before main starts, then runs the one named by
 * argv[1] on a fresh runtime and calls ProgramEnd. main sets the globals before HostMain, because
 * Program reads the full argument list from them while HostMain gets the shifted one. A missing or
 * unknown command gives exit code 99.
 */
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/pc/dos_process.h"
#include "platform/host/host_main.h"
#include "runtime/files/fatal_exit.h"
#include "tests/probe/probe.h"

namespace torv_probe {

namespace {

struct Entry {
  const char* name;
  ProbeCommand command;
};

Entry g_entries[128];
int g_count = 0;
int g_argc = 0;
char** g_argv = nullptr;

void Program(platform::Machine& pc) {
  auto rt = std::make_unique<runtime::Runtime>(pc);
  for (int i = 0; i < g_count; ++i) {
    if (std::strcmp(g_entries[i].name, g_argv[1]) == 0) {
      g_entries[i].command(*rt, g_argc - 2, g_argv + 2);
      runtime::ProgramEnd(*rt);
    }
  }
  std::fprintf(stderr, "torv_probe: unknown command %s\n", g_argv[1]);
  platform::Terminate(pc, 99);
}

}  // namespace

// g_entries and g_count are constant-initialized, so registrars in other files may run in any
// order.
ProbeRegistration::ProbeRegistration(const char* name, ProbeCommand command) {
  if (g_count < 128) g_entries[g_count++] = Entry{name, command};
}

}  // namespace torv_probe

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: torv_probe COMMAND [ARGS]\n");
    return 99;
  }
  torv_probe::g_argc = argc;
  torv_probe::g_argv = argv;
  // The machine's command tail holds the arguments after the command's name.
  char* shifted[64];
  int n = 0;
  shifted[n++] = argv[0];
  for (int i = 2; i < argc && n < 63; ++i) shifted[n++] = argv[i];
  shifted[n] = nullptr;
  return platform::HostMain(n, shifted, &torv_probe::Program);
}
