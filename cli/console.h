// What pindrel-cli needs from the system beyond the core: its arguments, the
// terminal, messages on standard error, and how it ends.
#ifndef PINDREL_CLI_CONSOLE_H_
#define PINDREL_CLI_CONSOLE_H_

#include <string>
#include <string_view>
#include <vector>

namespace console {

// Prepares the process (a closed pipe or a file size limit must show up as a
// write error, not end the program mid-page) and gives its arguments, in
// UTF-8 where the system has another form, without the program's name. On
// Windows the system's own help switch "/?" comes as "--help".
std::vector<std::string> Start(int argc, char** argv);

// Where the whole documentation is, for the help's last line: "man
// pindrel-cli", or on Windows the README.txt that the installer and the zip
// put beside the program.
std::string Documentation();

// What is wrong with the operand `arg` as the system handed it over, in
// words for the user; "" when nothing is. On Windows an operand holding a
// '"', which no file name can hold, most likely comes from a folder written
// as "C:\My Favorites\": by the system's argument rule the final \" is a
// quote kept in the text, not the end of the quoted part.
std::string ArgumentProblem(const std::string& arg);

enum class Stream { kOut, kErr };
bool IsTerminal(Stream stream);
// True when the terminal on standard error takes no escape sequences.
bool TerminalIsDumb();

// Writes `text` whole to standard output or standard error; false if it
// could not, with the system's reason in `*reason` when given.
bool Write(Stream stream, std::string_view text, std::string* reason = nullptr);

// A clock for the progress line, in milliseconds.
long long NowMilliseconds();

// Until `text` is replaced, an interrupt (Ctrl+C) first writes `text` to
// standard error (to erase a progress line), then ends the program as the
// interrupt would have. "" writes nothing.
void SetInterruptText(std::string_view text);

// From the call on, an interrupt (Ctrl+C; on POSIX systems SIGINT or
// SIGTERM too) no longer ends the program: it is only noted, for
// Interrupted() to tell, and the program ends itself when it is ready. A
// second interrupt ends the program as before. The handler does no more
// than set a flag.
void CatchInterrupts();
// True once an interrupt came after CatchInterrupts(). Cheap: a loop may ask
// it each round.
bool Interrupted();
// The exit status of a program that an interrupt stopped: 128 and the
// signal's number on POSIX systems (130 for Ctrl+C, 143 for SIGTERM),
// STATUS_CONTROL_C_EXIT on Windows, as if the interrupt had ended it.
int InterruptedExitStatus();

// `path`, joined with "/" as the walk joins paths, as the system writes it
// for users: unchanged on POSIX systems, with "\\" on Windows.
std::string ShownPath(const std::string& path);

// The output error code that means the reader of standard output has gone.
bool IsClosedPipe(int code);
// Ends the program as quietly as a plain write into a closed pipe would.
[[noreturn]] void EndForClosedPipe();

}  // namespace console

#endif  // PINDREL_CLI_CONSOLE_H_
