// The paged view: data read and written through VMREF and VMREFH, which slot each page lands in
// (relocation, cyclic replacement, the arrangement of a second page), the lock, write-back with
// valid counts and file lengths, the messages, the memory form and the requests the view cannot serve.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/dos_files.h"
#include "platform/pc/real_memory.h"
#include "runtime/files/fatal_exit.h"
#include "runtime/files/units.h"
#include "runtime/files/vmref.h"
#include "tests/support/harness.h"

namespace {

using runtime::IoCode;
using runtime::MakeVmAddress;
using runtime::PageCache;
using runtime::VM_DEST;
using runtime::VM_LOCK;
using runtime::VM_SOURCE;
using runtime::VM_WRITE;
using runtime::VmRequest;
using torv_test::TestPc;

constexpr uint32_t kPage = runtime::kPageBytes;

// File contents whose every byte depends on its page as well as its place in the page, so that a
// page served from the wrong slot shows.
uint8_t FileByte(uint32_t i) {
  // Truncation to 8 bits makes the page term decide between pages: at one in-page place the first
  // term repeats every 512 bytes, while page * 29 takes 256 different values modulo 256. Two pages
  // fewer than 256 apart therefore differ at each of their bytes. Byte 0 is 0x5A, and byte 512 is
  // 0x1D ^ 0x5A = 0x47.
  return static_cast<uint8_t>((i * 131u) ^ ((i >> 9) * 29u) ^ 0x5Au);
}

// The bytes depend on nothing but their index, so a shorter pattern is a prefix of a longer one,
// and a substr of a longer one serves as different but equally predictable contents.
std::string Pattern(uint32_t size) {
  std::string bytes(size, '\0');
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(FileByte(i));
  return bytes;
}

constexpr uint8_t kReadOnly = platform::access_mode::kRead;
constexpr uint8_t kReadWrite = platform::access_mode::kReadWrite;

// A fresh machine with DATA.BIN of size pattern bytes open as unit 1.
struct View {
  // The file has to be on disk before OPEN looks for it, and both come after the member t has
  // built the machine. A failed OPEN is recorded with EXPECT because the fatal ASSERT macros
  // cannot be used in a constructor.
  explicit View(uint32_t size, uint8_t access = kReadWrite) : bytes(Pattern(size)) {
    t.dir.Write("DATA.BIN", bytes);
    EXPECT_EQ(runtime::OPEN(*t.rt, 1, "DATA.BIN", access, 0, 0), IoCode::kOk);
  }

  runtime::Runtime& rt() { return *t.rt; }
  PageCache& cache() { return t.rt->pages; }
  // Looked up anew on each call, so the value follows a CLOSE or a reopen of unit 1. A test that
  // needs the handle after closing must have saved it beforehand.
  uint8_t handle() { return t.rt->units.units[1].handle; }

  // The pointer leads into a page slot, so a test must use it before a later access, which may
  // relocate the page or replace it.
  uint8_t* Ref(uint32_t offset, VmRequest request) {
    return runtime::VMREF(rt(), MakeVmAddress(1, offset), request);
  }
  // The slot holding page, or -1.
  int SlotOf(uint16_t page) {
    // Compares whole keys, handle and page together, so page 3 of another file does not count as
    // page 3 of DATA.BIN.
    for (int s = 0; s < runtime::kPageSlots; ++s) {
      if (cache().keys[s] == runtime::MakePageKey(handle(), page)) return s;
    }
    return -1;
  }
  // Integer division drops the in-page offset: a pointer 1,022 bytes into the buffers gives slot
  // 1. The pointer must lie inside the buffers, so this does not suit the memory form.
  int SlotOfPointer(const uint8_t* p) {
    return static_cast<int>((p - cache().buffers.data()) / kPage);
  }
  // Reads the file itself and not the cache, so changes that are still waiting in dirty pages do
  // not show here.
  std::string Disk() { return t.dir.Read("DATA.BIN"); }
  // The first loaded slot whose valid bytes differ from the file, or "".
  std::string Inconsistency() {
    // Compares cached bytes with the contents the file had at construction, which makes the result
    // meaningful only in tests that do not write. It catches a key that moved to another slot
    // without its bytes.
    for (int s = 0; s < runtime::kPageSlots; ++s) {
      const runtime::PageKey key = cache().keys[s];
      if (runtime::KeyHandle(key) != handle()) continue;
      // Page number to file offset: page 3 starts at byte 1536. The inner loop stops at the slot's
      // valid count, because the rest of the buffer holds no file data, and it ignores positions
      // past the original end.
      const uint32_t start = runtime::KeyPage(key) * kPage;
      const uint16_t valid = cache().slots[s].valid;
      for (uint16_t i = 0; i < valid; ++i) {
        if (start + i < bytes.size() && runtime::SlotBuffer(cache(), static_cast<uint16_t>(s))[i] !=
                                            static_cast<uint8_t>(bytes[start + i])) {
          return "slot " + std::to_string(s) + " page " + std::to_string(runtime::KeyPage(key)) +
                 " byte " + std::to_string(i);
        }
      }
    }
    return "";
  }

  // Declared before bytes and so constructed first. The string keeps the original contents for the
  // whole test and is not updated by writes, which lets tests compare the disk with it to show
  // that nothing was written back.
  TestPc t;
  std::string bytes;
};

// Makes a copy, so the result survives a later access that reuses the slot.
std::string Bytes(const uint8_t* p, uint32_t count) {
  return std::string(reinterpret_cast<const char*>(p), count);
}

// One suite across access sizes: every byte read back equals the file's, in order and scattered,
// and everything written reaches the file.
TEST(VmrefAccessSizes, ReadsBackTheFileBytes) {
  // 20,557 bytes make 41 pages, the last holding 77 bytes. A full pass must therefore replace
  // pages that were loaded earlier.
  const uint32_t size = 40 * kPage + 77;  // more pages than slots, a short last page
  // The counts sit around the page size: 1 cannot cross a page boundary, 511 and 512 cross
  // depending on the offset, and 513 crosses at whatever offset it starts.
  for (const uint16_t count : {1, 511, 512, 513}) {
    View v(size);
    struct Order {
      const char* name;
      uint32_t start;
      uint32_t stride;  // 0: sequential
    };
    // Starting at 300 puts the 512-byte reads across a boundary each time, where the sequential
    // order has them aligned. The scattered order takes its offsets from the stride and ignores
    // start.
    for (const Order& order :
         {Order{"sequential", 0, 0}, Order{"from 300", 300, 0}, Order{"scattered", 0, 7919}}) {
      uint32_t accesses = 0;
      for (uint32_t k = 0;; ++k) {
        uint32_t offset = order.start + k * count;
        if (order.stride != 0) {
          if (k == 200) break;
          // The modulus keeps offset + count below the file size, so scattered reads are not
          // clipped and do not raise the recorded size. The largest product, 199 * 7919 * 13, is
          // about 20 million and fits in 32 bits.
          offset = (k * order.stride * 13u) % (size - count);
        } else if (offset >= size) {
          break;
        }
        // The final sequential read is cut to what the file still holds. With 513 bytes the last
        // one starts at 20,520 and asks for 37.
        const uint16_t n = static_cast<uint16_t>(offset + count <= size ? count : size - offset);
        const uint8_t* p = v.Ref(offset, n);
        ASSERT_EQ(Bytes(p, n), v.bytes.substr(offset, n))
            << "count " << count << ", " << order.name << ": offset " << offset;
        // The check walks the whole cache, so it runs on one access in 29. It finds damage in
        // slots that the current read does not touch.
        if (++accesses % 29 == 0) {
          ASSERT_EQ(v.Inconsistency(), "") << "count " << count << ", " << order.name;
        }
      }
    }
    // No read went past the end, since the last one was clipped, so the recorded size must still
    // be the file's length. An unclipped read would have raised it.
    EXPECT_EQ(v.rt().units.handles[v.handle()].recorded_size, size) << "count " << count;
  }
}

TEST(VmrefAccessSizes, WritesReachTheFile) {
  const uint32_t size = 40 * kPage + 77;
  // The same pattern shifted by 1000 bytes and exactly size bytes long, so a correct run changes
  // contents but not the length.
  const std::string replacement = Pattern(size + 1000).substr(1000);
  for (const uint16_t count : {1, 511, 512, 513}) {
    for (const bool scattered : {false, true}) {
      View v(size);
      // Rounds up so that the short tail gets a chunk of its own: 41 chunks for 511, 512 and 513
      // bytes, 20,557 for single bytes. The prime 7919 divides neither number, so k * 7919 modulo
      // chunks passes through each chunk exactly once.
      const uint32_t chunks = (size + count - 1) / count;
      for (uint32_t k = 0; k < chunks; ++k) {
        // 7919 is prime and larger than any chunk count here, so this visits every chunk once.
        const uint32_t chunk = scattered ? (k * 7919u) % chunks : k;
        const uint32_t offset = chunk * count;
        const uint16_t n = static_cast<uint16_t>(offset + count <= size ? count : size - offset);
        // VM_WRITE marks the page dirty when the pointer is handed out, before the bytes are
        // changed. The copy must follow at once, because the next access may give the slot to
        // another page.
        uint8_t* p = v.Ref(offset, VM_WRITE | VM_DEST | n);
        std::memcpy(p, replacement.data() + offset, n);
      }
      // Pages still dirty in the cache reach the file here, so the disk is read after the close
      // and not before.
      EXPECT_EQ(runtime::CLOSE(v.rt(), 1, 0), IoCode::kOk);
      const std::string disk = v.Disk();
      EXPECT_EQ(disk.size(), size) << "count " << count << " scattered " << scattered;
      // Compared inside EXPECT_TRUE so that a failure prints the message and not two binary
      // strings of 20,557 bytes.
      EXPECT_TRUE(disk == replacement) << "count " << count << " scattered " << scattered;
      EXPECT_EQ(v.t.Stderr(), "");
    }
  }
}

// A setup step or the access under test.
struct Step {
  // Offset in the file open as unit 1. The request holds the byte count in its low bits, below the
  // flags, as kVmCountMask separates them.
  uint32_t offset;
  VmRequest request;
};

// One-byte reads of the start of each page, without flags.
std::vector<Step> ReadPages(uint32_t first, uint32_t last, uint32_t step = 1) {
  // The last page is included. A step of 2 leaves gaps, as in ReadPages(20, 80, 2), which reads 31
  // even pages and keeps the odd ones out of the cache.
  std::vector<Step> steps;
  for (uint32_t p = first; p <= last; p += step) steps.push_back(Step{p * kPage, 1});
  return steps;
}

// One-byte reads with VM_LOCK: each clears the previous lock and is never relocated.
std::vector<Step> LockPages(uint32_t first, uint32_t last) {
  // On a fresh cache this puts page n in slot n, starting at slot 0. ReadPages would begin at slot
  // 1, since an unlocked page does not stay in slot 0.
  std::vector<Step> steps;
  for (uint32_t p = first; p <= last; ++p) steps.push_back(Step{p * kPage, VM_LOCK | 1});
  return steps;
}

// Takes the first list by value and returns it extended, so calls can be nested to build longer
// setups.
std::vector<Step> Join(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(VmrefSlots, PagesLandInTheSlotsOfTheCyclicOrder) {
  constexpr int kAny = -2;
  constexpr int kNone = -1;
  struct Case {
    const char* name;
    // Run in order on a fresh cache, so the slots it fills follow from this list alone. The
    // pointers it yields are dropped.
    std::vector<Step> setup;
    Step access;
    int want_slot;                                     // the slot the pointer points into
    std::vector<std::pair<uint16_t, int>> want_pages;  // page, slot
    // Slots that must still carry the empty key. Slot 0 appears here often because a page that
    // lands there unlocked is moved on to slot 1, leaving slot 0 empty again.
    std::vector<int> want_empty;
    // The cursor is the slot from which the search for the next victim goes on. A relocation takes
    // it along: a miss that lands in slot 31 and moves to slot 1 leaves it at 1, so the next miss
    // takes slot 2.
    int want_cursor;
    // First slot of the locked range, or -1 without a lock. A relocation of the locked page must
    // carry this value with it.
    int want_lock_first;
  };
  // Two traces. ReadPages(20, 80, 2) fills slots 1-30 with pages 20-78; page 80 takes slot 31 and
  // trades places with page 20 in slot 1, leaving the cursor at 1. Page 22 is then a hit in slot
  // 2, so page 23 must skip that slot and take 3. In the 20-byte hit at in-page 500, 12 bytes lie
  // in page 29 and 8 in page 30, so both pages must be adjacent and move to slots 1 and 2; with 12
  // bytes the access ends at the boundary and nothing moves.
  const Case cases[] = {
      {"3 bytes at in-page 510 of page 7",
       {},
       {7 * kPage + 510, 3},
       1,
       {{7, 1}, {8, 2}},
       {0},
       2,
       kNone},
      {"first miss takes slot 0 and moves to slot 1",
       {},
       {5 * kPage, 1},
       1,
       {{5, 1}},
       {0},
       1,
       kNone},
      {"successive misses take the slots after the cursor",
       ReadPages(0, 9),
       {10 * kPage, 1},
       11,
       {{0, 1}, {5, 6}, {9, 10}, {10, 11}},
       {0},
       11,
       kNone},
      {"an unlocked miss in slot 31 moves to slot 1",
       ReadPages(0, 29),
       {30 * kPage, 1},
       1,
       {{30, 1}, {0, 31}, {1, 2}, {29, 30}},
       {0},
       1,
       kNone},
      {"the miss after that takes slot 2",
       ReadPages(0, 30),
       {31 * kPage, 1},
       2,
       {{31, 2}, {30, 1}, {0, 31}, {2, 3}},
       {0},
       2,
       kNone},
      {"locked misses wrap from slot 31 to slot 0",
       LockPages(0, 31),
       {32 * kPage, VM_LOCK | 1},
       0,
       {{32, 0}, {1, 1}, {31, 31}},
       {},
       0,
       0},
      {"an unlocked miss after slot 31 wraps to slot 0 and moves to slot 1",
       LockPages(0, 31),
       {32 * kPage, 1},
       1,
       {{32, 1}, {1, 0}, {31, 31}},
       {},
       1,
       kNone},
      {"2 bytes at 511 with the first page in slot 31",
       LockPages(0, 31),
       {31 * kPage + 511, 2},
       1,
       {{31, 1}, {32, 2}, {1, 31}},
       {},
       2,
       kNone},
      {"a hit in slot 30 crossing pages moves to slot 1",
       ReadPages(0, 30),
       {29 * kPage + 500, 20},
       1,
       {{29, 1}, {30, 2}, {1, 30}, {0, 31}},
       {0},
       1,
       kNone},
      {"a single-page hit in slot 30 stays",
       ReadPages(0, 30),
       {29 * kPage + 500, 12},
       30,
       {{29, 30}},
       {0},
       1,
       kNone},
      {"a locked access stays in slot 0", {}, {0, VM_LOCK | VM_DEST | 3}, 0, {{0, 0}}, {1}, 0, 0},
      {"the access after a locked one in slot 0 moves its page to slot 1",
       {{0, VM_LOCK | VM_DEST | 3}},
       {3, 3},
       1,
       {{0, 1}},
       {0},
       1,
       kNone},
      {"a locked crossing access stays in slots 0 and 1",
       {},
       {511, VM_LOCK | 2},
       0,
       {{0, 0}, {1, 1}},
       {2},
       1,
       0},
      // Slot 1 holds page 80, slot 31 page 20, and the cursor is 1.
      {"the second page skips the slot of the first",
       ReadPages(20, 80, 2),
       {22 * kPage + 511, VM_LOCK | 2},
       2,
       {{22, 2}, {23, 3}, {80, 1}, {20, 31}},
       {0},
       3,
       2},
      {"a second page below the first changes places with it",
       Join(ReadPages(9, 9), ReadPages(8, 8)),
       {8 * kPage + 511, 2},
       1,
       {{8, 1}, {9, 2}},
       {},
       2,
       kNone},
      {"a second page far below moves next to the first",
       Join(Join(ReadPages(9, 9), ReadPages(50, 52)), ReadPages(8, 8)),
       {8 * kPage + 511, 2},
       1,
       {{8, 1}, {9, 2}, {50, 5}, {51, 3}, {52, 4}},
       {},
       5,
       kNone},
      {"a second page far above moves next to the first",
       Join(ReadPages(8, 8), Join(ReadPages(50, 52), ReadPages(9, 9))),
       {8 * kPage + 511, 2},
       1,
       {{8, 1}, {9, 2}, {50, 5}, {51, 3}, {52, 4}},
       {},
       5,
       kNone},
      {"lock: the first page ends the lock, the second moves after it",
       {{6 * kPage, 1}, {5 * kPage, VM_LOCK | 1}},
       {5 * kPage + 511, VM_SOURCE | 2},
       2,
       {{5, 2}, {6, 3}},
       {1},
       2,
       2},
      {"lock: the second page starts the lock, the first moves before it",
       {{10 * kPage, 1}, {5 * kPage, VM_LOCK | 1}},
       {4 * kPage + 511, VM_SOURCE | 2},
       1,
       {{4, 1}, {5, 2}, {10, 3}},
       {0},
       3,
       2},
      {"lock: the slot after the first starts the lock",
       {{8 * kPage, 1},
        {30 * kPage, VM_LOCK | 1},
        {40 * kPage, VM_SOURCE | 1},
        {41 * kPage, VM_SOURCE | 1},
        {9 * kPage, VM_SOURCE | 1}},
       {8 * kPage + 511, VM_SOURCE | 2},
       4,
       {{8, 4}, {9, 5}, {30, 2}, {41, 1}, {40, 3}},
       {0},
       5,
       2},
      {"lock: the second page locked in slot 0 moves up and the lock follows",
       {{5 * kPage, VM_LOCK | 1}},
       {4 * kPage + 511, VM_SOURCE | 2},
       1,
       {{4, 1}, {5, 2}},
       {0},
       1,
       2},
  };
  for (const Case& c : cases) {
    // 100 pages cover the highest page used in the table, 80, so each page loads in full and no
    // access reaches past the end.
    View v(100 * kPage);
    for (const Step& s : c.setup) v.Ref(s.offset, s.request);
    // Strips the flags, since the same value serves as request for the view and as length for the
    // comparison.
    const uint16_t count = c.access.request & runtime::kVmCountMask;
    const uint8_t* p = v.Ref(c.access.offset, c.access.request);
    // A two-page access is compared in one piece through one pointer, which works only when the
    // second page sits in the slot right after the first.
    EXPECT_EQ(Bytes(p, count), v.bytes.substr(c.access.offset, count)) << c.name;
    EXPECT_EQ(v.SlotOfPointer(p), c.want_slot) << c.name;
    for (const auto& [page, slot] : c.want_pages) {
      EXPECT_EQ(v.SlotOf(page), slot)
          << c.name << ": page " << page << " in slot " << v.SlotOf(page) << ", want " << slot;
    }
    for (const int slot : c.want_empty) {
      EXPECT_EQ(v.cache().keys[slot], runtime::kEmptyKey) << c.name << ": slot " << slot;
    }
    if (c.want_cursor != kAny) {
      EXPECT_EQ(v.cache().cursor, c.want_cursor) << c.name;
    }
    EXPECT_EQ(v.cache().lock_first, c.want_lock_first) << c.name;
    // The checks above look at keys. This one looks at the bytes, and so notices a swap that
    // exchanged keys but not buffers.
    EXPECT_EQ(v.Inconsistency(), "") << c.name;
    EXPECT_EQ(v.t.Stderr(), "") << c.name;
  }
}

TEST(VmrefLock, KeptOnlyByAnAccessOfExactlyVmSource) {
  struct Case {
    const char* name;
    uint32_t address;  // of the access after the locked one
    VmRequest flags;
    bool want_kept;
  };
  // Page 3 is not loaded at that point, so the flag cases run through a miss and not a hit.
  const uint32_t page_3 = MakeVmAddress(1, 3 * kPage);
  const Case cases[] = {
      {"VM_SOURCE", page_3, VM_SOURCE, true},
      {"VM_SOURCE + VM_DEST", page_3, VM_SOURCE | VM_DEST, false},
      {"no flags", page_3, 0, false},
      {"VM_DEST", page_3, VM_DEST, false},
      {"VM_SOURCE + VM_WRITE", page_3, VM_SOURCE | VM_WRITE, false},
      // The memory form does nothing to the cache, whatever its flags.
      {"memory form with no flags", 0x000B8000, 0, true},
  };
  for (const Case& c : cases) {
    View v(100 * kPage);
    // Occupies slot 1 first so that the locked page gets slot 2. A page locked by the very first
    // access would sit in slot 0, which the misses below do not pass, and it would survive with or
    // without a lock.
    v.Ref(5 * kPage, 1);              // slot 1
    v.Ref(0, VM_LOCK | VM_DEST | 3);  // slot 2, locked
    runtime::VMREF(v.rt(), c.address, static_cast<VmRequest>(c.flags | 1));
    // Checked right after the access, then once more by its effect. The misses that follow carry
    // exactly VM_SOURCE, so they do not themselves end a lock that was kept.
    EXPECT_EQ(v.cache().lock_first >= 0, c.want_kept) << c.name;
    // Forty misses pass every slot but 0; only a kept lock saves page 0 in slot 2.
    for (uint32_t page = 10; page < 50; ++page) v.Ref(page * kPage, VM_SOURCE | 1);
    // A lost lock lets one of the forty misses replace page 0, and SlotOf then returns -1. Looking
    // for slot 2 itself also proves that a locked page is not relocated.
    EXPECT_EQ(v.SlotOf(0) == 2, c.want_kept)
        << c.name << ": page 0 in slot " << v.SlotOf(0) << ", want kept " << c.want_kept;
  }
}

TEST(VmrefWriteBack, ValidCountsAndFileLengths) {
  struct Case {
    const char* name;
    uint32_t size;
    // Performs the access and changes the bytes through the returned pointer at once, before
    // another access can reuse the slot.
    std::function<void(View&)> act;
    // Computes the expected file from the original contents after the close, including the zeros
    // that fill a hole or a raised length.
    std::function<std::string(const std::string&)> want_disk;  // from the original bytes
    // Kept apart from the final length because the two come from different steps: the flush writes
    // the valid bytes of dirty pages, and the close applies the recorded size.
    uint32_t want_flushed_size;  // after FlushDirtyPages, before CLOSE sets the recorded size
  };
  // In the first case the write starts at 3 * 512 + 100 = 1636 and ends at 1656, so 1036 zeros lie
  // between the old end at 600 and the new bytes. Writing the whole page would give 2048. In the
  // last case the write starts at 2036, putting 12 bytes in page 3 and 18 in page 4, and ends at
  // 2066. The read of 10 bytes at 5000 raises the recorded size to 5010, but that becomes the
  // file's length only if something was also written.
  const Case cases[] = {
      {"a page beyond the end written from in-page 100", 600,
       [](View& v) { std::memset(v.Ref(3 * kPage + 100, VM_WRITE | 20), 'W', 20); },
       [](const std::string& b) {
         // The hole up to the page reads as zeros, so do the page's first 100 bytes.
         return b + std::string(3 * kPage + 100 - 600, '\0') + std::string(20, 'W');
       },
       1656},
      {"a change in the short last page keeps the length", 600,
       [](View& v) { *v.Ref(520, VM_WRITE | 1) = 'W'; },
       [](std::string b) {
         b[520] = 'W';
         return b;
       },
       600},
      {"a read beyond the end raises the length set at close", 600,
       [](View& v) {
         v.Ref(5000, 10);
         *v.Ref(0, VM_WRITE | 1) = 'W';
       },
       [](std::string b) {
         b[0] = 'W';
         return b + std::string(5010 - 600, '\0');
       },
       600},
      {"a read beyond the end alone leaves the length", 600, [](View& v) { v.Ref(5000, 10); },
       [](const std::string& b) { return b; }, 600},
      {"a crossing write marks both pages", 2000,
       [](View& v) { std::memcpy(v.Ref(511, VM_WRITE | VM_DEST | 2), "WW", 2); },
       [](std::string b) {
         b[511] = 'W';
         b[512] = 'W';
         return b;
       },
       2000},
      {"a crossing write beyond the end counts into the second page", 700,
       [](View& v) { std::memset(v.Ref(3 * kPage + 500, VM_WRITE | 30), 'W', 30); },
       [](const std::string& b) {
         return b + std::string(3 * kPage + 500 - 700, '\0') + std::string(30, 'W');
       },
       2066},
  };
  for (const Case& c : cases) {
    View v(c.size);
    c.act(v);
    // Changes stay in the cache until a flush, a close or a dirty victim, so the file must be
    // untouched here.
    EXPECT_TRUE(v.Disk() == v.bytes) << c.name << ": written before a flush";
    // A page goes back with its valid count, so the flush alone does not round the length up.
    runtime::FlushDirtyPages(v.rt());
    EXPECT_EQ(v.Disk().size(), c.want_flushed_size) << c.name;
    // Closing after the flush finds no dirty pages left, so a length that changes now comes from
    // the recorded size.
    EXPECT_EQ(runtime::CLOSE(v.rt(), 1, 0), IoCode::kOk) << c.name;
    const std::string want = c.want_disk(v.bytes);
    const std::string have = v.Disk();
    EXPECT_EQ(have.size(), want.size()) << c.name;
    EXPECT_TRUE(have == want) << c.name;
    EXPECT_EQ(v.t.Stderr(), "") << c.name;
  }
}

TEST(VmrefWriteBack, RecordedSizeRisesWithEveryAccess) {
  struct Case {
    const char* name;
    uint32_t offset;
    VmRequest request;
    uint32_t want_size;
  };
  // The expected size is the larger of 600 and offset + count: 590 + 10 leaves 600, 595 + 10 gives
  // 605, and 1020 + 8 gives 1028 although the read is split at 1024.
  const Case cases[] = {
      {"a read inside the file", 100, 10, 600},
      {"a read ending at the end", 590, 10, 600},
      {"a read past the end", 595, 10, 605},
      {"a write past the end", 1000, VM_WRITE | 24, 1024},
      {"a crossing read past the end", 1020, 8, 1028},
  };
  for (const Case& c : cases) {
    View v(600);
    v.Ref(c.offset, c.request);
    // Read straight after the access, without a flush or close, which shows that the access itself
    // raises the size.
    EXPECT_EQ(v.rt().units.handles[v.handle()].recorded_size, c.want_size) << c.name;
  }
}

TEST(VmrefWriteBack, ADirtyVictimFlushesAllAndDirtiesTheLock) {
  View v(100 * kPage);
  *v.Ref(0, VM_WRITE | 1) = 'A';          // page 0 in slot 1, dirty
  *v.Ref(2 * kPage, VM_WRITE | 1) = 'B';  // page 2 in slot 2, dirty
  // Loaded clean, so the dirty bit found on slot 3 at the end can only come from the flush.
  v.Ref(50 * kPage, VM_LOCK | 1);         // page 50 in slot 3, locked, clean
  // The slot numbers used below hold only if the lock starts at slot 3, so the test stops here
  // when it does not.
  ASSERT_EQ(v.SlotOf(50), 3);
  // Misses take slots 4-31; the one in slot 31 moves to slot 1, whose page 0 goes to slot 31.
  for (uint32_t page = 60; page <= 87; ++page) v.Ref(page * kPage, VM_SOURCE | 1);
  // The 28 pages from 60 to 87 use up slots 4-31. The last of them trades places with page 0,
  // which stays dirty while it moves, so a relocation alone writes nothing.
  EXPECT_EQ(v.SlotOf(0), 31);
  EXPECT_EQ(v.SlotOf(87), 1);
  EXPECT_EQ(v.cache().cursor, 1);
  EXPECT_TRUE(v.Disk() == v.bytes) << "nothing written before a dirty victim";
  // The next miss falls on dirty slot 2.
  v.Ref(88 * kPage, VM_SOURCE | 1);
  // With the cursor at 1 the next victim is slot 2, whose dirty page must be saved before page 88
  // is read over it.
  EXPECT_EQ(v.SlotOf(88), 2);
  // Expects both changes, although page 0 in slot 31 was not the victim: the write-back covers the
  // other dirty pages as well.
  std::string want = v.bytes;
  want[0] = 'A';
  want[2 * kPage] = 'B';
  EXPECT_TRUE(v.Disk() == want) << "every dirty page is written in one pass";
  EXPECT_EQ(v.cache().slots[31].flags & runtime::page_flag::kDirty, 0) << "page 0 written";
  EXPECT_NE(v.cache().slots[3].flags & runtime::page_flag::kDirty, 0) << "locked page dirtied";
  // The handle is marked as written at the write-back. Without such a mark a raised recorded size
  // would not be applied at close, as the read-only access past the end in
  // ValidCountsAndFileLengths shows.
  EXPECT_NE(v.rt().units.handles[v.handle()].info & runtime::handle_info::kWritten, 0);
  EXPECT_EQ(v.t.Stderr(), "");
}

TEST(VmrefWriteBack, ADirtyPageWithNoValidByteWritesNothing) {
  View v(600);
  *v.Ref(0, VM_WRITE | 1) = 'A';   // page 0 in slot 1, dirty
  // Page 20 starts at byte 10,240 of a 600-byte file, so its valid count is zero. The lock keeps
  // it loaded while the misses below replace the pages around it.
  v.Ref(20 * kPage, VM_LOCK | 1);  // page 20, beyond the end: no valid byte, locked in slot 2
  ASSERT_EQ(v.SlotOf(20), 2);
  // Misses until the dirty page is a victim; the flush then dirties the locked page.
  for (uint32_t page = 30; page < 100; ++page) {
    // VM_SOURCE alone keeps the lock on slot 2 while the cursor goes round to the dirty page.
    v.Ref(page * kPage, VM_SOURCE | 1);
    if ((v.cache().slots[2].flags & runtime::page_flag::kDirty) != 0) break;
  }
  // Proves that the loop ended through its break. If it had merely run out of pages, the rest of
  // the test would pass without testing anything.
  ASSERT_NE(v.cache().slots[2].flags & runtime::page_flag::kDirty, 0);
  // The second write-back, the first having been set off by the dirty victim. This one meets a
  // dirty page with nothing valid in it.
  runtime::FlushDirtyPages(v.rt());
  // A zero-byte write at page 20 would have extended the file to 10,240 bytes.
  EXPECT_EQ(v.Disk().size(), 600u);
  EXPECT_EQ(v.Disk()[0], 'A');
  // The dirty bit is cleared even though no byte was written, so the page is not tried again at
  // the next flush.
  EXPECT_EQ(v.cache().slots[2].flags & runtime::page_flag::kDirty, 0);
  EXPECT_EQ(v.t.Stderr(), "");
}

TEST(VmrefWriteBack, DirtyPagesAreLostAfterIoFail) {
  View v(600);
  std::memcpy(v.Ref(0, VM_WRITE | 4), "LOST", 4);
  // Sets the statement that the error is raised for; the message of a failing GET begins with that
  // name.
  runtime::SetStatement(v.rt(), runtime::Statement::kGet);
  // With the default labels the error ends the program instead of returning to the caller, so the
  // call runs under RunToExit, which hands back the exit code.
  EXPECT_EQ(v.t.RunToExit([&] {
    runtime::RaiseIoError(v.rt(), runtime::kDefaultLabels, IoCode::kReadBeyondEnd);
  }),
            7);
  // The dirty page is dropped on this way out. A normal end keeps it, as
  // TheExitHookRunsBeforeTheCloseAll shows.
  EXPECT_TRUE(v.Disk() == v.bytes);
}

TEST(VmrefWriteBack, TheExitHookRunsBeforeTheCloseAll) {
  View v(600);
  // OPEN in the constructor has not installed the write-back hook; the first access does that.
  EXPECT_EQ(v.rt().exits.chain_a.count, 0);
  v.Ref(1000, 24);  // raises the recorded size to 1024
  std::memcpy(v.Ref(0, VM_WRITE | 4), "KEPT", 4);
  // One hook, from the first call.
  EXPECT_EQ(v.rt().exits.chain_a.count, 1);
  // The hook needs an open handle to write through, so it has to run before the files are closed.
  EXPECT_EQ(v.t.RunToExit([&] { runtime::ProgramEnd(v.rt()); }), 0);
  std::string want = v.bytes;
  std::memcpy(want.data(), "KEPT", 4);
  // The read of 24 bytes at 1000 recorded a size of 1024, so the close adds 424 zero bytes. It
  // does so because the write of KEPT marked the file as written.
  want += std::string(1024 - 600, '\0');
  EXPECT_TRUE(v.Disk() == want) << "have " << v.Disk().size() << " bytes";
  // A write-back after the close-all would fail with a message.
  EXPECT_EQ(v.t.Stderr(), "");
}

TEST(VmrefWriteBack, TheHookIsInstalledByAFailingFirstCall) {
  struct Case {
    const char* name;
    // Runs on a bare machine with no file opened, so none of the calls loads a page. The hook must
    // be installed before the request is judged.
    std::function<void(runtime::Runtime&)> call;
  };
  const Case cases[] = {
      {"VMREF of an unopened unit",
       [](runtime::Runtime& rt) { runtime::VMREF(rt, MakeVmAddress(9, 0), 1); }},
      {"VMREF of memory", [](runtime::Runtime& rt) { runtime::VMREF(rt, 0xB8000, 2); }},
      {"VMREFH of a closed handle",
       [](runtime::Runtime& rt) { runtime::VMREFH(rt, MakeVmAddress(9, 0), 1); }},
  };
  for (const Case& c : cases) {
    TestPc t;
    c.call(*t.rt);
    // The second identical call must not add a second hook, which would lengthen the chain.
    c.call(*t.rt);
    EXPECT_EQ(t.rt->exits.chain_a.count, 1) << c.name;
    EXPECT_EQ(t.rt->exits.chain_a.hooks[0], &runtime::PageWriteBackHook) << c.name;
  }
}

TEST(VmrefMessages, WrittenToStandardErrorAndTheProgramGoesOn) {
  struct Case {
    const char* name;
    std::function<const uint8_t*(View&)> act;
    const char* want_err;
    bool want_scratch;
  };
  // Unit 0 is asked for at 2 MiB because a unit 0 address below 1 MiB would be taken as real
  // memory and give no message. VMREFH takes a handle where VMREF takes a unit, so the 12 there is
  // a handle number that is not open.
  const Case cases[] = {
      {"an unopened unit, once per call",
       [](View& v) {
         runtime::VMREF(v.rt(), MakeVmAddress(5, 0), 1);
         return runtime::VMREF(v.rt(), MakeVmAddress(0, 0x00200000), 3);
       },
       "VMREF: USE OF UN-OPENED FILE\r\nVMREF: USE OF UN-OPENED FILE\r\n", true},
      {"a handle that cannot be positioned",
       [](View& v) { return runtime::VMREFH(v.rt(), MakeVmAddress(12, 700), 3); },
       "VMREF: ERROR POSITIONING FILE\r\n", true},
  };
  for (const Case& c : cases) {
    View v(600);
    const uint8_t* p = c.act(v);
    EXPECT_EQ(v.t.Stderr(), c.want_err) << c.name << ": have " << torv_test::Visible(v.t.Stderr());
    // A failed request still yields a usable pointer, the scratch page, so a caller that does not
    // look for an error reads and writes there and not in a file's page.
    EXPECT_EQ(p == runtime::SlotBuffer(v.cache(), runtime::kScratchPage), c.want_scratch) << c.name;
    // The failure must be noticed before a slot is claimed, or a key would be left standing for
    // data that was not read.
    for (int s = 0; s < runtime::kPageSlots; ++s) {
      EXPECT_EQ(v.cache().keys[s], runtime::kEmptyKey) << c.name << ": slot " << s;
    }
    // The program goes on: the open unit still reads its bytes.
    EXPECT_EQ(Bytes(v.Ref(10, 5), 5), v.bytes.substr(10, 5)) << c.name;
  }
}

TEST(VmrefMessages, AWriteBackToAReadOnlyFileFails) {
  View v(600, kReadOnly);
  *v.Ref(0, VM_WRITE | 1) = 'W';
  // The write-back fails but CLOSE still reports success. The failure shows only in the message on
  // standard error, and the file keeps its old bytes.
  EXPECT_EQ(runtime::CLOSE(v.rt(), 1, 0), IoCode::kOk);
  EXPECT_EQ(v.t.Stderr(), "VMREF: ERROR WRITING FILE\r\n")
      << "have " << torv_test::Visible(v.t.Stderr());
  EXPECT_TRUE(v.Disk() == v.bytes);
}

TEST(VmrefMessages, BytesAndExitCodesOfARealProcess) {
  struct Case {
    const char* name;
    const char* command;
    int want_exit;
    // Exact bytes, including the carriage return and line feed that end each message.
    const char* want_err;
    const char* want_start;  // RW.BIN's first four bytes afterwards
  };
  // The same rules as in the tests above, now seen from outside: a failing statement ends with
  // exit code 7 and loses its dirty page, while a normal end exits with 0 and saves it.
  const Case cases[] = {
      {"messages", "vmref-messages", 0,
       "VMREF: USE OF UN-OPENED FILE\r\nVMREF: USE OF UN-OPENED FILE\r\n"
       "VMREF: ERROR WRITING FILE\r\n",
       "rw.."},
      {"dirty pages lost after IOFAIL", "vmref-dirty-then-fail", 7,
       "   GET: READ BEYOND END OF FILE\r\n", "rw.."},
      {"dirty pages written at the normal end", "vmref-dirty-then-end", 0, "", "KEPT"},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so what one command wrote to RW.BIN cannot influence the
    // next.
    torv_test::TempDir dir;
    dir.Write("RO.BIN", "ro..contents");
    dir.Write("RW.BIN", "rw..contents");
    torv_test::RunOptions options;
    options.cwd = dir.path();
    // The probe runs with this directory as its current one and finds both files by their plain
    // names.
    const torv_test::RunResult r = torv_test::RunProbe({c.command}, options);
    EXPECT_EQ(r.exit_code, c.want_exit) << c.name;
    EXPECT_EQ(r.err, c.want_err) << c.name << ": have " << torv_test::Visible(r.err);
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(dir.Read("RW.BIN").substr(0, 4), c.want_start) << c.name;
    EXPECT_EQ(dir.Read("RO.BIN"), "ro..contents") << c.name;
  }
}

TEST(VmrefMemoryForm, AddressesBelowOneMegabyteAreRealMemory) {
  struct Case {
    const char* name;
    uint32_t address;
    bool want_memory;
  };
  const Case cases[] = {
      {"text buffer B800:0000", 0x000B8000, true},
      {"the last byte below 1 MiB", 0x000FFFFE, true},
      {"address 0", 0x00000000, true},
      {"unit 0 at offset 1 MiB is a file position", 0x00100000, false},
  };
  for (const Case& c : cases) {
    TestPc t;
    // Splits the linear address into segment and offset: 0xB8000 becomes B800:0000 and 0xFFFFE
    // becomes FFFF:000E, whose second byte at FFFF:000F is the last one below 1 MiB. For 0x100000
    // the segment does not fit in 16 bits, but that case does not use it.
    const uint16_t segment = static_cast<uint16_t>(c.address >> 4);
    const uint16_t offset = static_cast<uint16_t>(c.address & 0xF);
    if (c.want_memory) {
      platform::WriteRealByte(*t.pc, segment, offset, 'M');
      platform::WriteRealByte(*t.pc, segment, static_cast<uint16_t>(offset + 1), 'N');
    }
    uint8_t* p = runtime::VMREF(*t.rt, c.address, 2);
    if (c.want_memory) {
      // The view hands out the memory itself and not a copy in a slot, so a change through the
      // pointer is at once visible to other readers, as the next lines check.
      EXPECT_EQ(p, platform::RealPointer(*t.pc, c.address, 2)) << c.name;
      EXPECT_EQ(Bytes(p, 2), "MN") << c.name;
      p[0] = 'Z';
      EXPECT_EQ(platform::ReadRealByte(*t.pc, segment, offset), 'Z') << c.name;
      EXPECT_EQ(t.Stderr(), "") << c.name;
    } else {
      EXPECT_EQ(t.Stderr(), "VMREF: USE OF UN-OPENED FILE\r\n") << c.name;
    }
    // -1 is the cursor of a cache that has not yet taken a slot. It must stay so for the memory
    // form and for the refused file position alike.
    EXPECT_EQ(t.rt->pages.cursor, -1) << c.name << ": no page touched";
    for (int s = 0; s < runtime::kPageSlots; ++s) {
      EXPECT_EQ(t.rt->pages.keys[s], runtime::kEmptyKey) << c.name;
    }
  }
}

TEST(VmrefSharing, TwoUnitsOnOneFileSeeEachOthersChanges) {
  View v(2000);
  ASSERT_EQ(runtime::OPEN(v.rt(), 2, "DATA.BIN", kReadWrite, 0, 0), IoCode::kOk);
  // The sharing rests on this: page keys are made from the handle, so two units with one handle
  // find the same slot. With separate handles each unit would have its own copy of the page.
  ASSERT_EQ(v.rt().units.units[2].handle, v.handle());
  std::memcpy(v.Ref(700, VM_WRITE | 3), "ONE", 3);
  // The pointer to unit 1's data was already used up, and this call is a hit on the same dirty
  // page, so it must show ONE although the file still holds the old bytes.
  uint8_t* two = runtime::VMREF(v.rt(), MakeVmAddress(2, 700), VM_WRITE | 3);
  EXPECT_EQ(Bytes(two, 3), "ONE");
  std::memcpy(two, "TWO", 3);
  EXPECT_EQ(Bytes(v.Ref(700, 3), 3), "TWO");
  EXPECT_TRUE(v.Disk() == v.bytes) << "nothing written back yet";
  // Closing one of two units leaves the handle open, so the dirty page stays in the cache until
  // the last unit goes.
  EXPECT_EQ(runtime::CLOSE(v.rt(), 1, 0), IoCode::kOk);
  EXPECT_TRUE(v.Disk() == v.bytes) << "the file stays open for unit 2";
  EXPECT_EQ(runtime::CLOSE(v.rt(), 2, 0), IoCode::kOk);
  EXPECT_EQ(v.Disk().substr(700, 3), "TWO");
}

TEST(VmrefEmptySlots, NeverAnswerForPageZeroOfStandardInput) {
  torv_test::TestPcOptions options;
  // Standard input comes from a file here, so that handle 0 can be positioned and read like a data
  // file.
  options.stdin_kind = torv_test::StdinKind::kFile;
  options.stdin_bytes = "HELLO, redirected input";
  TestPc t(options);
  // Handle 0 with page 0 is the key most easily confused with an empty slot. If the two were
  // equal, the fresh cache would report a hit and return a buffer that was not read. VMREFH also
  // has no memory form here: address 0 means the start of the file.
  const uint8_t* p = runtime::VMREFH(*t.rt, MakeVmAddress(0, 0), 5);
  EXPECT_EQ(Bytes(p, 5), "HELLO");
  EXPECT_EQ(t.Stderr(), "");
}

TEST(VmrefLimits, UnservableRequestsGetZeroBytesAndTouchNothing) {
  constexpr uint32_t kLimit = runtime::kVmLimit;
  struct Case {
    const char* name;
    uint32_t offset;
    uint16_t count;
    bool want_served;    // false: the scratch page with count zero bytes, no slot touched
    uint32_t want_size;  // recorded size afterwards (the file has 600 bytes)
  };
  // A request can span two pages at most. 1024 bytes from offset 0 fill pages 0 and 1 exactly,
  // while 514 bytes from 511 end at 1025 and need one byte of page 2. At the upper limit the end
  // counts and not the start: limit - 3 with 3 bytes ends on it and is served, limit - 2 with 3
  // bytes passes it by one.
  const Case cases[] = {
      {"zero count", 100, 0, false, 600},
      {"ending exactly at 2^25", kLimit - 3, 3, true, kLimit},
      {"the last byte below 2^25", kLimit - 1, 1, true, kLimit},
      {"crossing 2^25", kLimit - 2, 3, false, 600},
      {"two whole pages", 0, 1024, true, 1024},
      {"ending in the page after the next", 511, 514, false, 600},
      {"the largest count", 0, runtime::kVmCountMask, false, 600},
      {"the largest count at the last in-page offset", 511, runtime::kVmCountMask, false, 600},
  };
  for (const Case& c : cases) {
    View v(600);
    uint8_t* scratch = runtime::SlotBuffer(v.cache(), runtime::kScratchPage);
    // Filled with a nonzero value first, so zeros found later prove that the call cleared them.
    std::memset(scratch, 0xAA, runtime::kScratchBytes);
    uint8_t* p = v.Ref(c.offset, c.count);
    // A refused request must not raise the recorded size either, since a later close could turn it
    // into the file's length.
    EXPECT_EQ(v.rt().units.handles[v.handle()].recorded_size, c.want_size) << c.name;
    if (c.want_served) {
      EXPECT_NE(p, scratch) << c.name;
      EXPECT_EQ(v.t.Stderr(), "") << c.name;
      continue;
    }
    EXPECT_EQ(p, scratch) << c.name;
    // Every count byte lies inside the buffers and reads as zero; writing them is harmless.
    EXPECT_LE(p + c.count, v.cache().buffers.data() + v.cache().buffers.size()) << c.name;
    // The largest count is far longer than one page, so the scratch area has to hold that many
    // zero bytes in one run.
    EXPECT_EQ(Bytes(p, c.count), std::string(c.count, '\0')) << c.name;
    std::memset(p, 0x55, c.count);
    for (int s = 0; s < runtime::kPageSlots; ++s) {
      EXPECT_EQ(v.cache().keys[s], runtime::kEmptyKey) << c.name << ": slot " << s;
    }
    EXPECT_EQ(v.cache().cursor, -1) << c.name;
    EXPECT_EQ(v.t.Stderr(), "") << c.name;
  }
}

TEST(VmrefDropHandlePages, EmptiesTheHandlesSlotsAndWritesUnlessDeleting) {
  struct Case {
    const char* name;
    // A file about to be deleted needs no write-back, so its dirty pages are thrown away.
    bool deleting;
    bool want_written;
  };
  const Case cases[] = {{"keeping", false, true}, {"deleting", true, false}};
  for (const Case& c : cases) {
    View v(2000);
    *v.Ref(0, VM_WRITE | 1) = 'W';
    // Byte 1500 lies in page 2, so the handle owns one dirty and one clean slot, and both must be
    // emptied.
    v.Ref(1500, 1);
    ASSERT_EQ(runtime::OPEN(v.rt(), 2, "OTHER.BIN", kReadWrite, 0, 2), IoCode::kOk);
    // Leaves a dirty page of a second file in the cache, to show that the drop selects by handle.
    runtime::VMREF(v.rt(), MakeVmAddress(2, 0), VM_WRITE | 1)[0] = 'O';
    const uint8_t other = v.rt().units.units[2].handle;
    runtime::DropHandlePages(v.rt(), v.handle(), c.deleting);
    int others = 0;
    for (int s = 0; s < runtime::kPageSlots; ++s) {
      EXPECT_NE(runtime::KeyHandle(v.cache().keys[s]), v.handle()) << c.name << ": slot " << s;
      if (runtime::KeyHandle(v.cache().keys[s]) == other) ++others;
    }
    EXPECT_EQ(others, 1) << c.name << ": the other file's page stays";
    EXPECT_EQ(v.Disk()[0] == 'W', c.want_written) << c.name;
    // The drop writes back the dirty pages of its own handle and no others, so this file is still
    // empty on disk.
    EXPECT_EQ(v.t.dir.Read("OTHER.BIN"), "") << c.name << ": not written yet";
  }
}

// The hot window: every sequence below runs twice, once through VMREF and VMREFH (hot window,
// hinted hits) and once through the full algorithm alone. After every step both give the same
// bytes from the same place and leave the same cache, handle records and error output; the steps
// marked kHot must have been answered by the window, those marked kCold not.
enum class Act : uint8_t { kRead, kReadH, kWrite, kWriteH, kOpen, kClose, kOutput, kDrop };
// kAny makes no demand. It suits steps that merely prepare a window, and those for which the
// window is not asked, such as VMREFH, open and close.
enum class Window : uint8_t { kAny, kHot, kCold };

struct WindowStep {
  Act act;
  uint8_t unit;
  uint32_t offset;    // kOpen: the file's name index into kWindowFiles; kOutput: the position
  VmRequest request;  // count and flags (kWrite, kWriteH: VM_WRITE is added)
  Window want = Window::kAny;
};

const char* const kWindowFiles[] = {"DATA.BIN", "OTHER.BIN", "BIG.BIN"};

struct WindowRun {
  // Each run owns a whole machine and directory, so the two cannot affect one another. BIG.BIN
  // reaches three pages past 1 MiB because unit 0 addresses below that are real memory. OTHER.BIN
  // starts at pattern byte 1000: offset 110 holds 0x62 there and 0x10 in DATA.BIN, so a window
  // left over from the old file shows.
  explicit WindowRun(uint32_t size, bool full) : v(size), full(full) {
    v.t.dir.Write("OTHER.BIN", Pattern(3000).substr(1000));
    v.t.dir.Write("BIG.BIN", Pattern(0x100000 + 3 * kPage));
  }

  // The sole difference between the two runs lies in this choice and the one in RefH; the rest of
  // a step is the same code.
  uint8_t* Ref(uint32_t address, VmRequest request) {
    return full ? runtime::vmref_detail::FullVmref(v.rt(), address, request)
                : runtime::VMREF(v.rt(), address, request);
  }
  uint8_t* RefH(uint32_t address, VmRequest request) {
    return full ? runtime::vmref_detail::FullVmrefh(v.rt(), address, request)
                : runtime::VMREFH(v.rt(), address, request);
  }

  // Runs one step: what it handed back (the place: slot and in-page offset, or the memory form's
  // address; then the bytes), and whether the hot window answered.
  std::string Run(const WindowStep& step, uint32_t index, bool* hot) {
    runtime::Runtime& rt = v.rt();
    const uint16_t count = step.request & runtime::kVmCountMask;
    const uint32_t address = MakeVmAddress(step.unit, step.offset);
    *hot = false;
    uint8_t* p = nullptr;
    switch (step.act) {
      case Act::kRead:
      case Act::kWrite: {
        // The write flag is added before the window is asked, so that the question and the access
        // see the same request. The question has to come first, because the access may itself set
        // up a window and make the answer true.
        const VmRequest request = step.act == Act::kWrite
                                      ? static_cast<VmRequest>(step.request | VM_WRITE)
                                      : step.request;
        *hot = runtime::vmref_detail::InHotWindow(v.cache(), address, request);
        p = Ref(address, request);
        break;
      }
      case Act::kReadH:
      case Act::kWriteH: {
        const VmRequest request = step.act == Act::kWriteH
                                      ? static_cast<VmRequest>(step.request | VM_WRITE)
                                      : step.request;
        // Turns the unit into its present handle, so a step can name the same file for both forms
        // of the call.
        p = RefH(MakeVmAddress(rt.units.units[step.unit].handle, step.offset), request);
        break;
      }
      case Act::kOpen:
        return "open " + std::to_string(static_cast<int>(
                             runtime::OPEN(rt, step.unit, kWindowFiles[step.offset], kReadWrite, 0,
                                           0, runtime::OwnLabels())));
      case Act::kClose:
        return "close " + std::to_string(static_cast<int>(
                              runtime::CLOSE(rt, step.unit, 0, runtime::OwnLabels())));
      case Act::kDrop:
        // Not deleting, so dirty pages are written back before their slots are emptied.
        runtime::DropHandlePages(rt, rt.units.units[step.unit].handle, false);
        return "drop";
      case Act::kOutput: {
        runtime::UnitLookup unit;
        runtime::LookUpUnit(rt, step.unit, runtime::ConsoleDefault::kNone, &unit);
        uint32_t start = 0;
        // Output at a position may lower the recorded size of the file, which must keep a window
        // from answering for bytes past the new size.
        return "output " + std::to_string(static_cast<int>(
                               runtime::BeginFileOutput(rt, unit, 0, step.offset, &start)));
      }
    }
    // Unsigned subtraction lets one comparison decide: an address below the buffers wraps round to
    // a huge value and counts as outside, just as one above them does.
    const uintptr_t at =
        reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(v.cache().buffers.data());
    std::string where = at < v.cache().buffers.size()
                            ? "slot byte " + std::to_string(at)
                            : "memory " + std::to_string(p - platform::RealPointer(*v.t.pc, 0, 1));
    // Copied before a write step changes the bytes, so the result shows what the access handed
    // back and not what the step stored.
    const std::string bytes = Bytes(p, count);
    if (step.act == Act::kWrite || step.act == Act::kWriteH) {
      // The values depend on the step's index, so both runs store the same bytes while successive
      // steps store different ones, and old data left in a slot stands out.
      for (uint16_t i = 0; i < count; ++i) p[i] = static_cast<uint8_t>(index * 7u + i);
    }
    return where + " " + torv_test::Visible(bytes);
  }

  View v;
  bool full;
};

// The fields in which two runs differ, or "" (the hint and the window itself are the shortcut's
// own and left out).
std::string StateDifferences(WindowRun& a, WindowRun& b) {
  const PageCache& x = a.v.cache();
  const PageCache& y = b.v.cache();
  std::string out;
  // An equal pointer and equal bytes do not prove equal effects. A flag or valid count that
  // differs now would show much later, as a page lost or cut short at write-back.
  for (int s = 0; s < runtime::kPageSlots; ++s) {
    if (x.keys[s] != y.keys[s]) out += " key" + std::to_string(s);
    if (x.slots[s].flags != y.slots[s].flags) out += " flags" + std::to_string(s);
    if (x.slots[s].valid != y.slots[s].valid) out += " valid" + std::to_string(s);
    // The bytes of a slot holding a page (an empty slot's bytes are never read).
    const size_t at = static_cast<size_t>(s) * runtime::kPageBytes;
    if (x.keys[s] != runtime::kEmptyKey && x.keys[s] == y.keys[s] &&
        std::memcmp(x.buffers.data() + at, y.buffers.data() + at, runtime::kPageBytes) != 0) {
      out += " bytes" + std::to_string(s);
    }
  }
  if (x.cursor != y.cursor) out += " cursor";
  if (x.lock_first != y.lock_first || x.lock_last != y.lock_last) out += " lock";
  if (x.excluded != y.excluded) out += " excluded";
  if (x.hook_installed != y.hook_installed) out += " hook";
  // A shortcut that skipped the size update would differ here first, so both numbers are put in
  // the message.
  for (size_t h = 0; h < runtime::kHandleRecords; ++h) {
    const runtime::HandleRecord& r = a.v.rt().units.handles[h];
    const runtime::HandleRecord& q = b.v.rt().units.handles[h];
    if (r.recorded_size != q.recorded_size) {
      out += " size" + std::to_string(h) + " " + std::to_string(r.recorded_size) + "/" +
             std::to_string(q.recorded_size);
    }
    if (r.info != q.info) out += " info" + std::to_string(h);
  }
  for (size_t u = 0; u < runtime::kUnits; ++u) {
    if (a.v.rt().units.units[u].handle != b.v.rt().units.units[u].handle) {
      out += " unit" + std::to_string(u);
    }
  }
  if (a.v.t.Stderr() != b.v.t.Stderr()) out += " stderr";
  return out;
}

std::vector<WindowStep> SequentialReads(uint32_t pages, uint32_t stride, uint16_t count) {
  std::vector<WindowStep> steps;
  // Stops at the last read that fits whole, so these steps do not raise the recorded size. Strides
  // of 5 over 40 pages give 4096 reads.
  for (uint32_t offset = 0; offset + count <= pages * kPage; offset += stride) {
    steps.push_back(WindowStep{Act::kRead, 1, offset, count});
  }
  return steps;
}

TEST(VmrefHotWindow, SameBytesAndEffectsAsTheFullAccess) {
  struct Case {
    const char* name;
    uint32_t size;  // of DATA.BIN, open as unit 1
    std::vector<WindowStep> steps;
    // A lower bound that guards against a window that is right but hardly ever used: for example
    // 3500 of the 4096 three-byte reads.
    uint32_t want_hot;  // at least this many steps answered by the window
  };
  std::vector<WindowStep> replacement = {{Act::kRead, 1, 100, 3},
                                         {Act::kRead, 1, 104, 3, Window::kHot}};
  for (uint32_t page = 2; page < 40; ++page)
    replacement.push_back({Act::kRead, 1, page * kPage, 1});
  // The 38 pages read in between push page 0 out, so the old window must no longer answer for it.
  // This read loads the page again and makes the next one hot.
  replacement.push_back({Act::kRead, 1, 108, 3, Window::kCold});
  replacement.push_back({Act::kRead, 1, 112, 3, Window::kHot});
  // Pages 10-38 fill slots 1-29; page 5 lands in slot 30 and page 6, locked, in slot 31, where a
  // plain access to it would be relocated: the window on slot 30 must not reach into slot 31.
  std::vector<WindowStep> last_slots;
  for (uint32_t page = 10; page <= 38; ++page)
    last_slots.push_back({Act::kRead, 1, page * kPage, 1});
  last_slots.push_back({Act::kRead, 1, 5 * kPage, 1});
  // Locked so that it stays in slot 31; an unlocked miss there would be moved to slot 1 and the
  // test would lose its arrangement.
  last_slots.push_back({Act::kRead, 1, 6 * kPage, VM_LOCK | 1});
  // Cold because this plain read has to clear the lock, which the window does not do. It leaves a
  // window on slot 30.
  last_slots.push_back({Act::kRead, 1, 5 * kPage + 100, 3, Window::kCold});
  last_slots.push_back({Act::kRead, 1, 5 * kPage + 104, 3, Window::kHot});
  // Page 6 directly follows page 5 in file and slots, yet the read must be cold: the full access
  // moves it from slot 31 to slot 1, and a hot answer would skip that.
  last_slots.push_back({Act::kRead, 1, 6 * kPage + 10, 3, Window::kCold});
  last_slots.push_back({Act::kRead, 1, 6 * kPage + 14, 3, Window::kHot});

  // The limits, traced. After a read across pages 0 and 1 the window ends at 1024: 1021 + 3 is
  // hot, 1022 + 3 is cold. With 600 bytes recorded, 597 + 3 is hot and 598 + 3 = 601 is cold and
  // raises the size, so its repetition is hot. After output at position 3 the read at 104 is cold
  // and raises the size to 107; 100 + 3 is then hot and 105 + 3 = 108 cold. Flags, zero counts and
  // a standing lock are also left to the full access.
  const Case cases[] = {
      {"3-byte reads at every fifth offset of 40 pages", 40 * kPage + 77, SequentialReads(40, 5, 3),
       3500},
      {"1-byte reads at every offset of 34 pages", 34 * kPage, SequentialReads(34, 1, 1), 17000},
      {"2-page reads at every 97th offset", 40 * kPage, SequentialReads(38, 97, 1024), 0},
      {"a window over two pages ends before the third",
       4 * kPage,
       {{Act::kRead, 1, 510, 3},
        {Act::kRead, 1, 600, 3, Window::kHot},
        {Act::kRead, 1, 1021, 3, Window::kHot},
        {Act::kRead, 1, 1022, 3, Window::kCold},
        {Act::kRead, 1, 1023, 1, Window::kHot}},
       3},
      {"close and reopen of the unit on another file",
       2000,
       {{Act::kRead, 1, 100, 3},
        {Act::kRead, 1, 110, 3, Window::kHot},
        {Act::kClose, 1, 0, 0},
        {Act::kRead, 1, 110, 3, Window::kCold},
        {Act::kOpen, 1, 1, 0},
        {Act::kRead, 1, 110, 3, Window::kCold},
        {Act::kRead, 1, 120, 3, Window::kHot}},
       2},
      {"a second unit on the file closed",
       2000,
       {{Act::kOpen, 2, 0, 0},
        {Act::kRead, 1, 100, 3},
        {Act::kRead, 1, 101, 3, Window::kHot},
        {Act::kClose, 2, 0, 0},
        {Act::kRead, 2, 104, 3, Window::kCold},
        {Act::kRead, 1, 104, 3, Window::kCold},
        {Act::kRead, 1, 108, 3, Window::kHot}},
       1},
      {"writes through VMREF",
       2000,
       {{Act::kRead, 1, 100, 3},
        {Act::kWrite, 1, 104, 3, Window::kCold},
        {Act::kRead, 1, 104, 3, Window::kHot},
        {Act::kWrite, 1, 1500, 3, Window::kCold},
        {Act::kRead, 1, 1501, 3, Window::kCold},
        {Act::kRead, 1, 1502, 3, Window::kHot},
        {Act::kClose, 1, 0, 0}},
       2},
      {"a lock, kept by VM_SOURCE, cleared by a plain read",
       2000,
       {{Act::kRead, 1, 100, 3},
        {Act::kRead, 1, 100, VM_LOCK | VM_DEST | 3, Window::kCold},
        {Act::kRead, 1, 104, 3 | VM_SOURCE, Window::kCold},
        {Act::kRead, 1, 1100, 3 | VM_SOURCE, Window::kCold},
        {Act::kRead, 1, 108, 3, Window::kCold},
        {Act::kRead, 1, 112, 3, Window::kHot},
        {Act::kRead, 1, 600, VM_LOCK | 3, Window::kCold},
        {Act::kRead, 1, 604, 3, Window::kCold},
        {Act::kRead, 1, 608, 3, Window::kHot}},
       2},
      {"replacement after 38 other pages", 40 * kPage, replacement, 2},
      {"the next page in slot 31", 40 * kPage, last_slots, 2},
      {"the pages of the file dropped",
       2000,
       {{Act::kRead, 1, 100, 3},
        {Act::kRead, 1, 104, 3, Window::kHot},
        {Act::kDrop, 1, 0, 0},
        {Act::kRead, 1, 104, 3, Window::kCold},
        {Act::kRead, 1, 108, 3, Window::kHot}},
       2},
      {"the unit of the window closed while another keeps the file",
       2000,
       {{Act::kOpen, 2, 0, 0},
        {Act::kRead, 2, 100, 3},
        {Act::kRead, 2, 101, 3, Window::kHot},
        {Act::kClose, 2, 0, 0},
        {Act::kRead, 2, 104, 3, Window::kCold},
        {Act::kRead, 1, 104, 3, Window::kCold},
        {Act::kRead, 1, 108, 3, Window::kHot}},
       2},
      {"reads past the recorded size",
       600,
       {{Act::kRead, 1, 520, 3},
        {Act::kRead, 1, 595, 3, Window::kHot},
        {Act::kRead, 1, 597, 3, Window::kHot},
        {Act::kRead, 1, 598, 3, Window::kCold},
        {Act::kRead, 1, 598, 3, Window::kHot},
        {Act::kRead, 1, 599, 3, Window::kCold},
        {Act::kRead, 1, 700, 3, Window::kCold},
        {Act::kRead, 1, 1030, 1, Window::kCold}},
       2},
      {"a recorded size lowered by output",
       2000,
       {{Act::kRead, 1, 100, 3},
        {Act::kOutput, 1, 3, 0},
        {Act::kRead, 1, 104, 3, Window::kCold},
        {Act::kRead, 1, 100, 3, Window::kHot},
        {Act::kRead, 1, 105, 3, Window::kCold}},
       1},
      {"zero counts and flags inside a window",
       2000,
       {{Act::kRead, 1, 100, 3},
        {Act::kRead, 1, 104, 0, Window::kCold},
        {Act::kRead, 1, 104, VM_DEST | 3, Window::kCold},
        {Act::kRead, 1, 104, VM_SOURCE | 3, Window::kCold},
        {Act::kRead, 1, 104, runtime::kVmCountMask, Window::kCold},
        {Act::kRead, 1, 0, 512},
        {Act::kRead, 1, 0, 512, Window::kHot},
        {Act::kRead, 1, 1, 512, Window::kCold}},
       1},
      {"memory form addresses below a window of unit 0 at 1 MiB",
       2000,
       {{Act::kOpen, 0, 2, 0},
        {Act::kRead, 0, 0x100000, 3},
        {Act::kRead, 0, 0x100004, 3, Window::kHot},
        {Act::kRead, 0, 0x0FFFFE, 2, Window::kCold},
        {Act::kRead, 0, 0x0FFFFF, 1, Window::kCold},
        {Act::kRead, 0, 0x0FF000, 3, Window::kCold},
        {Act::kRead, 0, 0x100008, 3, Window::kHot},
        {Act::kRead, 0, 0x1001FF, 3, Window::kCold}},
       2},
      {"VMREFH on the same file",
       2000,
       {{Act::kRead, 1, 100, 3},
        {Act::kWriteH, 1, 104, 3},
        {Act::kRead, 1, 104, 3, Window::kHot},
        {Act::kReadH, 1, 1500, 3},
        {Act::kRead, 1, 108, 3, Window::kCold},
        {Act::kWriteH, 1, 1998, 8},
        {Act::kRead, 1, 112, 3, Window::kCold},
        {Act::kRead, 1, 116, 3, Window::kHot},
        {Act::kReadH, 1, 100, VM_LOCK | 3},
        {Act::kRead, 1, 120, 3, Window::kCold}},
       2},
  };
  for (const Case& c : cases) {
    WindowRun fast(c.size, false);
    WindowRun full(c.size, true);
    uint32_t hot_steps = 0;
    for (uint32_t i = 0; i < c.steps.size(); ++i) {
      const WindowStep& step = c.steps[i];
      bool hot = false;
      bool unused = false;
      // Both runs get the same index, since write steps derive their data from it.
      const std::string have = fast.Run(step, i, &hot);
      const std::string want = full.Run(step, i, &unused);
      // Stops at the first difference, because the steps after it would run on caches that no
      // longer match.
      ASSERT_EQ(have, want) << c.name << ", step " << i;
      // Compared after every step and not just at the end, so the failure names the step that
      // caused it.
      ASSERT_EQ(StateDifferences(fast, full), "") << c.name << ", step " << i;
      if (step.want != Window::kAny) {
        EXPECT_EQ(hot, step.want == Window::kHot) << c.name << ", step " << i;
      }
      hot_steps += hot ? 1 : 0;
    }
    EXPECT_GE(hot_steps, c.want_hot) << c.name;
    // Closes units 0 to 2, whether a case used them or not, so that the dirty pages of both runs
    // are on disk before the files are compared.
    for (uint8_t unit = 0; unit < 3; ++unit) {
      runtime::CLOSE(fast.v.rt(), unit, 0, runtime::OwnLabels());
      runtime::CLOSE(full.v.rt(), unit, 0, runtime::OwnLabels());
    }
    for (const char* name : kWindowFiles) {
      // Last proof that the shortcut loses no write: both directories must hold the same bytes and
      // lengths.
      EXPECT_TRUE(fast.v.t.dir.Read(name) == full.v.t.dir.Read(name)) << c.name << ": " << name;
    }
  }
}

}  // namespace
