// The statement convention of the run-time's I/O statements, shared by the file services and the
// console: status codes, the caller's labels, the statement names and the table of messages.
//
// A statement returns its code (kOk on success). The caller says where a failure goes with an
// IoLabels: its own status variable or the run-time's IoStatus, and for the error label (codes
// 1-18) and the end label (code -1) either IOFAIL or its own step. A failing statement stores the
// code in the status variable; at an IOFAIL label it then reports and ends the program, or resumes
// (returns the code normally) when IoStatus is 0; at the caller's own label it returns the code
// and the caller branches to its step.
#pragma once

#include <cstdint>

#include "runtime/statement_state.h"

namespace runtime {

struct FileRuntime;

enum class IoCode : int16_t {
  kEndOfFile = -1,
  kOk = 0,
  kBadFileNumber = 1,
  kFileNotOpen = 2,
  kFileAlreadyOpen = 3,
  kNoAccessBlock = 4,
  kFileNotFound = 5,
  kFileAlreadyExists = 6,
  kReadBeyondEnd = 7,
  kPositionBeyondLimit = 8,
  kRecordLengthNotSet = 9,
  kFileStackFull = 10,
  kNoFileToPop = 11,
  kMissingParenthesis = 12,
  kListDirected = 13,
  kFormatSpecifier = 14,
  kTooManyRecords = 15,
  kUnableToDelete = 16,
  kInvalidPathname = 17,
  kContentsInvalid = 18,
};

// Where a failure continues: the run-time's IOFAIL, or the caller's own step (the statement
// returns the code and the caller branches on it).
enum class Label : uint8_t { kIoFail, kCaller };

struct IoLabels {
  int16_t* status = nullptr;  // nullptr: the run-time's IoStatus
  Label end = Label::kIoFail;
  Label error = Label::kIoFail;
};

// The default labels: IoStatus, IOFAIL for everything.
inline constexpr IoLabels kDefaultLabels{};
// The caller's own labels for both routes, with IoStatus or its own status variable.
inline constexpr IoLabels OwnLabels(int16_t* status = nullptr) {
  return IoLabels{status, Label::kCaller, Label::kCaller};
}

enum class Statement : uint8_t {
  kOpen,
  kClose,
  kWrite,
  kGet,
  kGetln,
  kPut,
  kPutln,
  kXput,
  kFname1,
  kFname2,
};

// The six-character name of a statement ("  OPEN", "   GET", ...).
const char* StatementName(Statement statement);

// The message of a code, -1 to 18, with "xxxxxx" in front and a carriage return and line feed at
// the end; nullptr for 0 and codes outside the table.
const char* IoMessage(IoCode code);

// Sets the statement name in progress.
void SetStatement(FileRuntime& rt, Statement statement);

// The first step of OPEN, CLOSE, GET, GETLN, WRITE, PUT, PUTLN and XPUT: the status variable and
// IoStatus become 0.
void ClearStatus(FileRuntime& rt, const IoLabels& labels);

// Stores code in the status variable and takes the route of its label: IOFAIL (which reports and
// ends the program, or returns when IoStatus is 0) or the caller's step. Returns code; a
// statement ends with `return RaiseIoError(rt, labels, code);` after its clean-up.
IoCode RaiseIoError(FileRuntime& rt, const IoLabels& labels, IoCode code);

}  // namespace runtime
