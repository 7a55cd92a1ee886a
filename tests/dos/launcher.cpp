// TRUN.EXE, the DOSBox suite's launcher: runs a program with DOS handle 2 pointed at a file and
// writes the program's exit code to another, since DOSBox's shell can redirect only handles 0 and
// 1 and has no ERRORLEVEL variable; optionally it dumps the screen the program leaves.
//
//   TRUN [/S:SHOTFILE] ERRFILE CODEFILE PROGRAM[ ARGS]
//
// With /S, the screen of an 8-bit graphics mode (mode 13h or a VESA mode) is written to SHOTFILE
// at the program's first request for text mode 3 (screen_hook.S): "SHOT", the width and height
// as 16-bit words, the 256 DAC entries (red, green, blue, 6 bits each), then the rows of pixel
// indices, top first. Nothing is written for any other mode.
//
// The program's command tail is the launcher's from the blank after PROGRAM on, byte for byte;
// handles 0 and 1 are passed on as the shell redirected them. CODEFILE gets the exit code in
// decimal and a carriage return and line feed; TRUN itself ends with the same code (255 when the
// program could not be run, with a line on handle 2 saying why).
#include <cstdint>

#include "dos/platform/interrupts.h"

extern "C" {
uint16_t torv_psp_segment;
uint32_t LauncherExec(const char* program, const void* parameter_block);
void LauncherHookInt10();
void LauncherUnhookInt10();
void LauncherDumpScreen();
[[noreturn]] void TorvStart();
}

namespace {

constexpr uint16_t kTailOffset = 0x80;
constexpr uint16_t kNameBytes = 80;

using platform::DataSegment;
using platform::Int10;
using platform::Int21;
using platform::Near;
using platform::Registers;

uint8_t ReadFar(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tmovb %%es:(%k2), %0\n\tpopw %%es"
               : "=q"(value)
               : "r"(segment), "r"(static_cast<uint32_t>(offset)));
  return value;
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
  char shot_file[kNameBytes] = {};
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
  if (l.error_file[0] == '/' && (l.error_file[1] == 'S' || l.error_file[1] == 's') &&
      l.error_file[2] == ':') {
    for (uint16_t i = 3; i < kNameBytes && l.error_file[i - 1] != 0; ++i) {
      l.shot_file[i - 3] = l.error_file[i];
    }
    at = NextWord(l.tail, at, l.error_file);
  }
  at = NextWord(l.tail, at, l.code_file);
  at = NextWord(l.tail, at, l.program);
  if (l.program[0] == 0) Fail("usage: TRUN [/S:SHOTFILE] ERRFILE CODEFILE PROGRAM [ARGS]");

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
  if (l.shot_file[0] != 0) LauncherHookInt10();
  const uint32_t ran = LauncherExec(l.program, &l.block);
  if (l.shot_file[0] != 0) LauncherUnhookInt10();
  if (ran != 0) Fail("cannot run the program");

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

namespace {

void CopyFar(uint8_t* destination, uint16_t segment, uint16_t offset, uint16_t count) {
  uint16_t source = offset;
  uint16_t target = Near(destination);
  asm volatile("pushw %%ds\n\tmovw %w3, %%ds\n\trep movsb\n\tpopw %%ds"
               : "+S"(source), "+D"(target), "+c"(count)
               : "r"(segment)
               : "memory");
}

uint16_t WordAt(const uint8_t* bytes, uint16_t offset) {
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

struct Shot {
  uint8_t info[256] = {};
  uint8_t dac[768] = {};
  uint8_t row[2048] = {};
};

Shot shot;

}  // namespace

// Called by the INT 10h hook, on the hook's stack, with DS = ES = SS the launcher's data segment.
extern "C" void LauncherDumpScreen() {
  Shot& s = shot;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t bytes_per_line = 0;
  uint16_t segment = 0xA000;
  uint32_t granularity = 0x10000;
  uint16_t window_bytes_last = 0xFFFF;
  bool vesa = false;
  Registers r;
  r.ax = 0x4F03;  // INT 10h AX=4F03h: current VESA mode (BX)
  Int10(r);
  const uint16_t vesa_mode = static_cast<uint16_t>(r.bx & 0x3FFF);
  if (r.ax == 0x004F && vesa_mode >= 0x100) {
    r = Registers{};
    r.ax = 0x4F01;  // INT 10h AX=4F01h: mode information
    r.cx = vesa_mode;
    r.di = Near(s.info);
    Int10(r);
    if (r.ax != 0x004F || s.info[25] != 8) return;
    bytes_per_line = WordAt(s.info, 16);
    width = WordAt(s.info, 18);
    height = WordAt(s.info, 20);
    granularity = static_cast<uint32_t>(WordAt(s.info, 4)) * 1024u;
    window_bytes_last = static_cast<uint16_t>(WordAt(s.info, 6) * 1024u - 1u);
    segment = WordAt(s.info, 8);
    vesa = true;
  } else {
    r = Registers{};
    r.ax = 0x0F00;  // INT 10h AH=0Fh: current mode (AL)
    Int10(r);
    if ((r.ax & 0x7F) != 0x13) return;
    width = 320;
    height = 200;
    bytes_per_line = 320;
  }
  if (width > sizeof s.row || granularity == 0) return;

  r = Registers{};
  r.ax = 0x1017;  // INT 10h AX=1017h: read block of DAC registers
  r.cx = 256;
  r.dx = Near(s.dac);
  Int10(r);

  uint16_t saved_window = 0;
  if (vesa) {
    r = Registers{};
    r.ax = 0x4F05;  // INT 10h AX=4F05h BH=01h: get window A's position (DX)
    r.bx = 0x0100;
    Int10(r);
    saved_window = r.dx;
  }
  // INT 21h AH=3Ch: create the dump file; the program goes on without a dump when it cannot.
  Registers created;
  created.ax = 0x3C00;
  created.dx = Near(launch.shot_file);
  Int21(created);
  if (created.carry) return;
  const uint16_t file = created.ax;
  const char magic[4] = {'S', 'H', 'O', 'T'};
  Write(file, magic, 4);
  const uint16_t size[2] = {width, height};
  Write(file, reinterpret_cast<const char*>(size), 4);
  Write(file, reinterpret_cast<const char*>(s.dac), sizeof s.dac);
  uint32_t window_start = 0xFFFFFFFFu;
  for (uint16_t y = 0; y < height; ++y) {
    const uint32_t line = static_cast<uint32_t>(y) * bytes_per_line;
    uint16_t done = 0;
    while (done < width) {
      const uint32_t address = line + done;
      uint16_t n = static_cast<uint16_t>(width - done);
      if (vesa) {
        if (address < window_start || address - window_start > window_bytes_last) {
          r = Registers{};
          r.ax = 0x4F05;  // INT 10h AX=4F05h BH=00h: set window A's position
          r.dx = static_cast<uint16_t>(address / granularity);
          Int10(r);
          window_start = static_cast<uint32_t>(r.dx) * granularity;
        }
        const uint32_t room = window_bytes_last - (address - window_start) + 1u;
        if (n > room) n = static_cast<uint16_t>(room);
        CopyFar(s.row + done, segment, static_cast<uint16_t>(address - window_start), n);
      } else {
        CopyFar(s.row + done, segment, static_cast<uint16_t>(address), n);
      }
      done = static_cast<uint16_t>(done + n);
    }
    Write(file, reinterpret_cast<const char*>(s.row), width);
  }
  Close(file);
  if (vesa) {
    r = Registers{};
    r.ax = 0x4F05;
    r.dx = saved_window;
    Int10(r);
  }
}
