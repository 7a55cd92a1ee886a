/*
 * Keeps the bookkeeping of an I/O statement: its name, its status and the route of a failure. A
 * statement records its name and clears the status first, so that a later failure stores its code
 * over zeros and IOFAIL finds the right name.
 */
#include "runtime/statement.h"

#include <array>
#include <cstring>

#include "runtime/files/fatal_exit.h"
#include "runtime/files/file_runtime.h"

namespace runtime {

namespace {

// Indexed by Statement's value, so both orders must match; each text needs exactly six characters.
constexpr std::array<const char*, 10> kStatementNames = {
    "  OPEN", " CLOSE", " WRITE", "   GET", " GETLN", "   PUT", " PUTLN", "  XPUT", "FNAME1",
    "FNAME2",
};

// Indexed by code + 1; code 0 has no message.
constexpr std::array<const char*, 20> kMessages = {
    "xxxxxx: End of File encountered\r\n",
    nullptr,
    "xxxxxx: BAD FILE NUMBER\r\n",
    "xxxxxx: FILE NOT OPEN\r\n",
    "xxxxxx: FILE ALREADY OPEN\r\n",
    "xxxxxx: NO ACCESS BLOCK AVAILABLE\r\n",
    "xxxxxx: FILE NOT FOUND\r\n",
    "xxxxxx: FILE ALREADY EXISTS\r\n",
    "xxxxxx: READ BEYOND END OF FILE\r\n",
    "xxxxxx: POSITION BEYOND FILE LIMIT\r\n",
    "xxxxxx: RECORD LENGTH NOT SET\r\n",
    "xxxxxx: FILE STACK FULL\r\n",
    "xxxxxx: NO FILE TO POP\r\n",
    "xxxxxx: FORMAT MISSING CLOSING PARENTHESIS\r\n",
    "xxxxxx: LIST-DIRECTED I/O NOT SUPPORTED\r\n",
    "xxxxxx: ERROR IN FORMAT SPECIFIER\r\n",
    "xxxxxx: TOO MANY RECORDS IN INTERNAL WRITE\r\n",
    "xxxxxx: UNABLE TO DELETE FILE\r\n",
    "xxxxxx: INVALID PATHNAME\r\n",
    "xxxxxx: File Contents Invalid\r\n",
};

}  // namespace

const char* StatementName(Statement statement) {
  return kStatementNames[static_cast<uint8_t>(statement)];
}

// End of file (-1) takes entry 0 and code 18 entry 19.
const char* IoMessage(IoCode code) {
  const int index = static_cast<int>(code) + 1;
  if (index < 0 || index >= static_cast<int>(kMessages.size())) return nullptr;
  return kMessages[static_cast<size_t>(index)];
}

// Copies six characters without the terminating zero, which statement_name has no room for.
void SetStatement(FileRuntime& rt, Statement statement) {
  std::memcpy(rt.io.statement_name.data(), StatementName(statement), kStatementNameBytes);
}

// Clears both, since RaiseIoError writes only one of them.
void ClearStatus(FileRuntime& rt, const IoLabels& labels) {
  if (labels.status != nullptr) *labels.status = 0;
  rt.IoStatus = 0;
}

IoCode RaiseIoError(FileRuntime& rt, const IoLabels& labels, IoCode code) {
  // With the caller's own variable, IoStatus keeps the 0 from ClearStatus, and that makes IOFAIL
  // return.
  int16_t* status = labels.status != nullptr ? labels.status : &rt.IoStatus;
  *status = static_cast<int16_t>(code);
  const Label label = code == IoCode::kEndOfFile ? labels.end : labels.error;
  if (label == Label::kIoFail) IOFAIL(rt);
  return code;
}

}  // namespace runtime
