// Feeds arbitrary bytes to the readers of the online update: the vendor's
// answer, the signed statement of a package and the order of versions, and
// checks what each promises about its result.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "online/package.h"
#include "online/statement.h"
#include "online/update.h"
#include "online/urls.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

// A fixed key that no input is signed with: every statement that parses
// fails its signature, none passes.
const tt::PublicKey& FuzzKey() {
  static const tt::PublicKey key =
      tt::ParsePublicKeyHex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c").value();
  return key;
}

void Answer(std::string_view bytes) {
  const tt::UpdateAnswer a = tt::ReadUpdateAnswer(bytes);
  using K = tt::UpdateAnswer::Kind;
  if (a.kind == K::kProgram && (a.programUrl != a.firstLine || a.firstLine.compare(0, 4, "http") != 0))
    __builtin_trap();
  if (a.kind == K::kInfo && a.info != a.firstLine.substr(4)) __builtin_trap();
  if (a.kind != K::kProgram && !a.programUrl.empty()) __builtin_trap();
  if (!a.timetableUrl.empty() && !tt::IsWebAddress(a.timetableUrl)) __builtin_trap();
  if (a.firstLine.size() > bytes.size()) __builtin_trap();
}

void Statement(std::string_view bytes) {
  const auto parts = tt::ParseStatementFile(bytes);
  if (parts) {
    // What is read is exactly what is written back.
    if (tt::StatementFile(tt::StatementBody(parts->statement), parts->signature) != bytes) __builtin_trap();
    if (parts->body != tt::StatementBody(parts->statement)) __builtin_trap();
    if (!tt::IsStatementVersion(parts->statement.version) || parts->statement.size == 0) __builtin_trap();
    if (parts->signature.size() != tt::kSignatureBytes) __builtin_trap();
  }
  const tt::StatementCheck check = tt::CheckStatement(bytes, FuzzKey());
  if (check.status == tt::StatementStatus::kValid) __builtin_trap();
  if (check.status == tt::StatementStatus::kMalformed && parts) __builtin_trap();
  if (check.status == tt::StatementStatus::kBadSignature && !parts) __builtin_trap();
  if (tt::CheckStatement(bytes, tt::PublicKey{}).status != tt::StatementStatus::kNoUpdateKey) __builtin_trap();
  // The decision never accepts what does not verify.
  if (tt::JudgeStatement(check, tt::ProgramPackageWanted(), std::nullopt) == tt::PackageVerdict::kAccepted)
    __builtin_trap();
}

void Versions(std::string_view bytes) {
  const std::size_t cut = bytes.find('\n');
  const std::string_view a = bytes.substr(0, cut);
  const std::string_view b = cut == std::string_view::npos ? std::string_view() : bytes.substr(cut + 1);
  if (tt::CompareVersions(a, a) != 0) __builtin_trap();
  if (Sign(tt::CompareVersions(a, b)) != -Sign(tt::CompareVersions(b, a))) __builtin_trap();
}

void Addresses(std::string_view bytes) {
  const std::string statement = tt::StatementUrlOf(bytes);
  if (statement.size() != bytes.size() + 10) __builtin_trap();
  const std::string keyed = tt::WithRequestKey(bytes, bytes);
  if (keyed.compare(0, bytes.size(), bytes) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Answer(bytes);
  Statement(bytes);
  Versions(bytes);
  Addresses(bytes);
  return 0;
}
