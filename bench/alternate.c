/* Times whole processes side by side: each command given runs ROUNDS times, the commands taking
 * turns (A B C A B C ...), so that a change in the machine's load reaches all of them alike. A
 * run is started with posix_spawnp from this process, with standard input, output and error on
 * /dev/null, and timed from the spawn to the end of its wait, so the figure holds the process's
 * own start and exit and nothing of a shell's. Prints, one line per command in the order given,
 * the median and the minimum wall time in milliseconds and the exit status of its last run.
 * Usage: alternate ROUNDS COMMAND [ARG...] [-- COMMAND [ARG...]]... */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { kMaxCommands = 8 };

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int CompareDoubles(const void* a, const void* b) {
  const double x = *(const double*)a;
  const double y = *(const double*)b;
  return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
  if (argc < 3 || atoi(argv[1]) < 1) {
    fprintf(stderr, "usage: alternate ROUNDS COMMAND [ARG...] [-- COMMAND [ARG...]]...\n");
    return 2;
  }
  const int rounds = atoi(argv[1]);
  char** commands[kMaxCommands];
  int count = 0;
  commands[count++] = argv + 2;
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "--") != 0) continue;
    argv[i] = NULL;
    if (i + 1 >= argc || count == kMaxCommands) {
      fprintf(stderr, "alternate: a command after each --, at most %d\n", kMaxCommands);
      return 2;
    }
    commands[count++] = argv + i + 1;
  }
  double* times = malloc(sizeof(double) * (size_t)rounds * (size_t)count);
  int last_status[kMaxCommands] = {0};
  if (times == NULL) return 1;
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  for (int r = 0; r < rounds; ++r) {
    for (int c = 0; c < count; ++c) {
      pid_t pid;
      int status = 0;
      const double start = NowMs();
      if (posix_spawnp(&pid, commands[c][0], &quiet, NULL, commands[c], environ) != 0) {
        fprintf(stderr, "alternate: cannot start %s\n", commands[c][0]);
        return 1;
      }
      waitpid(pid, &status, 0);
      times[c * rounds + r] = NowMs() - start;
      last_status[c] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  }
  for (int c = 0; c < count; ++c) {
    double* mine = times + c * rounds;
    qsort(mine, (size_t)rounds, sizeof(double), CompareDoubles);
    const double median =
        rounds % 2 ? mine[rounds / 2] : (mine[rounds / 2 - 1] + mine[rounds / 2]) / 2;
    printf("%.3f %.3f %d\n", median, mine[0], last_status[c]);
  }
  free(times);
  return 0;
}
