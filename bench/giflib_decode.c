/* The reference decode of the benchmark: each file given is read and decoded whole with
 * giflib's DGifSlurp, `rounds` times; prints the best wall time per file in milliseconds and the
 * FNV-1a checksum of the decoded palette indices (rows as stored), to check the files decode to
 * the pixels they were made of. Usage: giflib_decode ROUNDS FILE... */
#include <gif_lib.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: giflib_decode ROUNDS FILE...\n");
    return 2;
  }
  const int rounds = atoi(argv[1]);
  for (int f = 2; f < argc; ++f) {
    double best = -1;
    uint64_t checksum = 0;
    for (int r = 0; r < rounds; ++r) {
      const double start = NowMs();
      int error = 0;
      GifFileType* gif = DGifOpenFileName(argv[f], &error);
      if (gif == NULL || DGifSlurp(gif) != GIF_OK) {
        fprintf(stderr, "giflib_decode: %s: %s\n", argv[f],
                GifErrorString(gif ? gif->Error : error));
        return 1;
      }
      const double took = NowMs() - start;
      if (best < 0 || took < best) best = took;
      checksum = 14695981039346656037ull;
      for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage* image = &gif->SavedImages[i];
        const long n = (long)image->ImageDesc.Width * image->ImageDesc.Height;
        for (long k = 0; k < n; ++k) checksum = (checksum ^ image->RasterBits[k]) * 1099511628211ull;
      }
      DGifCloseFile(gif, &error);
    }
    printf("%s %.2f ms %016" PRIx64 "\n", argv[f], best, checksum);
  }
  return 0;
}
