/*
 * Ties four command names to the crypto functions: each handler takes its arguments by name from
 * CommandArgs, calls one function and turns the result into an Answer.
 */
#include "commands/crypto/register.h"

#include "commands/crypto/lock_note.h"
#include "commands/crypto/read_encrypted_note.h"
#include "commands/crypto/unlock_note.h"
#include "lib/null_answer.h"

namespace vardik_lib::commands::crypto {

void register_commands(CommandRegistry& registry) {
  registry.add("lock_note", [](const CommandArgs& args) -> Answer {
    return null_or_error(lock_note(args.text("workspacePath"), args.text("filePath"), args.text("password")));
  });
  registry.add("unlock_note", [](const CommandArgs& args) -> Answer {
    auto plaintext = unlock_note(args.text("workspacePath"), args.text("filePath"), args.text("password"));
    if (!plaintext) return fail(plaintext.error());
    // The answer is the bare plaintext as a JSON string, not an object.
    return OrderedJson(std::move(*plaintext));
  });
  registry.add("read_encrypted_note", [](const CommandArgs& args) -> Answer {
    auto note = read_encrypted_note(args.text("workspacePath"), args.text("filePath"));
    if (!note) return fail(note.error());
    return OrderedJson(*note);
  });
  // permanently_decrypt_note returns a bare Status with no value to pass on, so null_or_error
  // builds the Answer.
  registry.add("permanently_decrypt_note", [](const CommandArgs& args) -> Answer {
    return null_or_error(
        permanently_decrypt_note(args.text("workspacePath"), args.text("filePath"), args.text("password")));
  });
}

}  // namespace vardik_lib::commands::crypto
