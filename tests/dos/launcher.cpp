// TRUN.EXE, the DOSBox suite's launcher: runs a program with DOS handle 2 pointed at a file and
// writes the program's exit code to another, since DOSBox's shell can redirect only handles 0 and
// 1 and has no ERRORLEVEL variable.
//
//   TRUN ERRFILE CODEFILE PROGRAM[ ARGS]
//
// The program's command tail is the launcher's from the blank after PROGRAM on, byte for byte;
// handles 0 and 1 are passed on as the shell redirected them. CODEFILE gets the exit code in
// decimal and a carriage return and line feed; TRUN itself ends with the same code (255 when the
// program could not be run, with a line on handle 2 saying why).
#include <cstdint>

extern "C" {
uint16_t torv_psp_segment;
uint32_t LauncherExec(const char* program, const void* parameter_block);
[[noreturn]] void TorvStart();
}

namespace {

constexpr uint16_t kTailOffset = 0x80;
constexpr uint16_t kNameBytes = 80;

struct Registers {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  bool carry = false;
};

void Int21(Registers& r) {
  asm volatile("int $0x21"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(r.carry)
               :
               : "memory", "cc", "si", "di");
}

uint16_t Near(const void* pointer) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

uint8_t ReadFar(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tmovb %%es:(%k2), %0\n\tpopw %%es"
               : "=q"(value)
               : "r"(segment), "r"(static_cast<uint32_t>(offset)));
  return value;
}

uint16_t DataSegment() {
  uint16_t segment;
  asm("movw %%ds, %w0" : "=r"(segment));
  return segment;
}

// INT 21h AH=40h: write to handle.
void Write(uint16_t handle, const char* text, uint16_t count) {
  Registers r;
  r.ax = 0x4000;
  r.bx = handle;
  r.cx = count;
  r.dx = Near(text);
  Int21(r);
}

void WriteText(uint16_t handle, const char* text) {
  uint16_t count = 0;
  while (text[count] != 0) ++count;
  Write(handle, text, count);
}

// INT 21h AH=4Ch: terminate with exit code.
[[noreturn]] void Exit(uint8_t code) {
  Registers r;
  r.ax = static_cast<uint16_t>(0x4C00 | code);
  Int21(r);
  __builtin_unreachable();
}

[[noreturn]] void Fail(const char* what) {
  WriteText(2, "TRUN: ");
  WriteText(2, what);
  WriteText(2, "\r\n");
  Exit(255);
}

// INT 21h AH=3Ch: create file; the handle, or Fail.
uint16_t Create(const char* name) {
  Registers r;
  r.ax = 0x3C00;
  r.dx = Near(name);
  Int21(r);
  if (r.carry) Fail("cannot create a file");
  return r.ax;
}

// INT 21h AH=3Eh: close file.
void Close(uint16_t handle) {
  Registers r;
  r.ax = 0x3E00;
  r.bx = handle;
  Int21(r);
}

// The EXEC parameter block: environment (0: a copy of ours), the command tail and the two
// file control blocks, each a far pointer (offset, then segment).
struct [[gnu::packed]] ExecBlock {
  uint16_t environment = 0;
  uint16_t tail_offset = 0;
  uint16_t tail_segment = 0;
  uint16_t fcb1_offset = 0x5C;
  uint16_t fcb1_segment = 0;
  uint16_t fcb2_offset = 0x6C;
  uint16_t fcb2_segment = 0;
};

struct Launch {
  char tail[kNameBytes + 48] = {};  // the launcher's own tail, zero-ended
  char error_file[kNameBytes] = {};
  char code_file[kNameBytes] = {};
  char program[kNameBytes] = {};
  uint8_t child_tail[128] = {};     // length byte, characters, carriage return
  ExecBlock block;
};

Launch launch;

// Copies the next word of the tail (after blanks) into out; returns the index after it.
uint16_t NextWord(const char* tail, uint16_t at, char* out) {
  while (tail[at] == ' ') ++at;
  uint16_t n = 0;
  while (tail[at] != 0 && tail[at] != ' ' && n + 1 < kNameBytes) out[n++] = tail[at++];
  out[n] = 0;
  return at;
}

}  // namespace

extern "C" void TorvStart() {
  Launch& l = launch;
  const uint16_t psp = torv_psp_segment;
  const uint8_t length = ReadFar(psp, kTailOffset);
  for (uint16_t i = 0; i < length && i + 1u < sizeof l.tail; ++i) {
    l.tail[i] = static_cast<char>(ReadFar(psp, static_cast<uint16_t>(kTailOffset + 1 + i)));
  }
  uint16_t at = NextWord(l.tail, 0, l.error_file);
  at = NextWord(l.tail, at, l.code_file);
  at = NextWord(l.tail, at, l.program);
  if (l.program[0] == 0) Fail("usage: TRUN ERRFILE CODEFILE PROGRAM [ARGS]");

  uint16_t n = 0;
  while (l.tail[at + n] != 0 && n < 126) {
    l.child_tail[1 + n] = static_cast<uint8_t>(l.tail[at + n]);
    ++n;
  }
  l.child_tail[0] = static_cast<uint8_t>(n);
  l.child_tail[1 + n] = '\r';

  // INT 21h AH=46h: force duplicate handle: handle 2 becomes the error file.
  const uint16_t error_handle = Create(l.error_file);
  Registers r;
  r.ax = 0x4600;
  r.bx = error_handle;
  r.cx = 2;
  Int21(r);
  if (r.carry) Fail("cannot redirect handle 2");
  Close(error_handle);

  const uint16_t ds = DataSegment();
  l.block.tail_offset = Near(l.child_tail);
  l.block.tail_segment = ds;
  l.block.fcb1_segment = psp;
  l.block.fcb2_segment = psp;
  if (LauncherExec(l.program, &l.block) != 0) Fail("cannot run the program");

  // INT 21h AH=4Dh: get return code of the program that ended (AL).
  r = Registers{};
  r.ax = 0x4D00;
  Int21(r);
  const uint8_t code = static_cast<uint8_t>(r.ax);

  char text[6];
  uint16_t digits = 0;
  char reversed[3];
  uint8_t value = code;
  do {
    reversed[digits++] = static_cast<char>('0' + value % 10);
    value = static_cast<uint8_t>(value / 10);
  } while (value != 0);
  for (uint16_t i = 0; i < digits; ++i) text[i] = reversed[digits - 1 - i];
  text[digits] = '\r';
  text[digits + 1] = '\n';
  const uint16_t code_handle = Create(l.code_file);
  Write(code_handle, text, static_cast<uint16_t>(digits + 2));
  Close(code_handle);
  Exit(code);
}
