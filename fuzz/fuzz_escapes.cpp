// The escape decoder over arbitrary redirected input, through ReadKey on unit 0. The first byte
// picks standard input: even, a regular file (the program must end at its end with GET's end of
// file, exit code 255); odd, a pipe whose writer has gone (after its bytes no key, ever). The
// rest are the bytes of the input.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "runtime/console/keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  torv_fuzz::Bytes in(data, size);
  const bool pipe = (in.U8() & 1) != 0;
  const std::string bytes = in.Rest();
  torv_fuzz::FuzzPc f(pipe ? torv_fuzz::Input::kPipe : torv_fuzz::Input::kFile, bytes);
  // Each byte is read once and given back at most once, and each undecodable sequence costs one
  // call that gives no key: three calls a byte and a few more always reach the end.
  const size_t calls = 3 * bytes.size() + 8;
  size_t keys = 0;
  int code = -1;
  const bool ended = torv_fuzz::RunToExit(
      [&] {
        for (size_t i = 0; i < calls; ++i) {
          if (runtime::ReadKey(*f.rt, 0) != runtime::kNoKey) ++keys;
        }
      },
      &code);
  if (keys > bytes.size()) torv_fuzz::Fail("more keys than bytes");
  if (pipe && ended) torv_fuzz::Fail("a pipe's end ended the program");
  if (!pipe && (!ended || code != 255)) torv_fuzz::Fail("the file's end did not end the program");
  return 0;
}
