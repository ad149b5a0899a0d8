#include "options.h"

#include <cstdlib>

#include "code_page.h"
#include "link_class.h"

namespace cli {
namespace {

using Outcome = ParsedArguments::Outcome;

// What an option's value is, as the message for a missing one says it.
enum class Value { kNone, kNumber, kMode, kFile, kClassList, kStyle };

const char* ValueWords(Value value) {
  switch (value) {
    case Value::kNumber: return "a number";
    case Value::kMode: return "a mode";
    case Value::kFile: return "a file";
    case Value::kClassList: return "a list of classes";
    case Value::kStyle: return "a style";
    case Value::kNone: break;
  }
  return "no value";
}

// Stores an option's value in `*options` and returns what is wrong with the
// value, or "". `value` is "" for an option that takes none, and a number
// within the row's range where the row has one.
using Store = std::string (*)(const std::string& value, Options* options);

struct OptionRow {
  const char* name = nullptr;  // the long name, without "--"
  char short_name = 0;         // 0: none
  Value value = Value::kNone;
  const char* value_name = nullptr;  // in the help, as "--dedupe=MODE"
  // For a number: the range that the parser holds it to. A row with
  // low > high checks its number in `store`.
  int low = 0;
  int high = -1;
  CommandSet commands;
  // The help's text; nullptr for an option that another option's text
  // names, "" for one that shares the label of the row above.
  const char* help = nullptr;
  Store store = nullptr;
  Outcome ends = Outcome::kRun;  // kHelp, kVersion: the parse stops there
};

constexpr CommandSet kReadsFolders = {Command::kScan, Command::kGenerate, Command::kExport,
                                      Command::kDuplicates, Command::kCheck};
constexpr CommandSet kCheckOnly = {Command::kCheck};

int ToInt(const std::string& digits) { return std::stoi(digits); }

template <bool Options::*kField, bool kValue = true>
std::string StoreFlag(const std::string&, Options* o) {
  o->*kField = kValue;
  return "";
}

template <int Options::*kField>
std::string StoreNumber(const std::string& digits, Options* o) {
  o->*kField = ToInt(digits);
  return "";
}

std::string StoreResults(const std::string& value, Options* o) {
  o->results_file = value;
  return value.empty() ? "option '--results' needs a file" : "";
}

std::string StoreCaFile(const std::string& value, Options* o) {
  o->ca_file = value;  // "" is the system's certificates
  return "";
}

std::string StoreDedupe(const std::string& value, Options* o) {
  if (value == "folder") {
    o->dedupe = favorites::Dedupe::kFolder;
  } else if (value == "all") {
    o->dedupe = favorites::Dedupe::kAnywhere;
  } else if (value == "none") {
    o->dedupe = favorites::Dedupe::kNone;
  } else {
    return "unknown dedupe mode '" + value + "' (use folder, all or none)";
  }
  return "";
}

std::string StoreCodePage(const std::string& value, Options* o) {
  const bool digits = !value.empty() && value.size() <= 5 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  o->codepage = digits ? ToInt(value) : -1;
  if (!favorites::AnsiCodePage::Load(o->codepage)) {
    return "unknown code page '" + value + "' (use 874 or 1250 to 1258)";
  }
  return "";
}

std::string StoreStyle(const std::string& value, Options* o) {
  if (value == "classic") {
    o->style = PageStyle::kClassic;
  } else if (value == "tree") {
    o->style = PageStyle::kTree;
  } else {
    return "unknown style '" + value + "' (use classic or tree)";
  }
  return "";
}

std::string StoreDead(const std::string& value, Options* o) {
  const std::optional<favorites::DeadMode> mode = favorites::ParseDeadMode(value);
  if (!mode) return "unknown --dead mode '" + value + "' (use keep, mark, drop or archive)";
  o->dead = *mode;
  return "";
}

std::string StoreMoved(const std::string& value, Options* o) {
  const std::optional<favorites::MovedMode> mode = favorites::ParseMovedMode(value);
  if (!mode) return "unknown --moved mode '" + value + "' (use keep or follow)";
  o->moved = *mode;
  return "";
}

std::string StoreDeadClasses(const std::string& value, Options* o) {
  const std::optional<favorites::LinkClassSet> set = favorites::ParseLinkClassList(value);
  if (!set) {
    return "bad --dead-classes list '" + value +
           "' (class names joined by commas: home, moved, ok, gone, "
           "no-host, refused, error, unreachable, timeout, tls, skipped)";
  }
  o->dead_classes = *set;
  return "";
}

// In the help's order. The options without help text of their own are
// named in the text of --results and of --dead, to keep the help short.
constexpr OptionRow kOptions[] = {
    {.name = "dedupe", .value = Value::kMode, .value_name = "MODE",
     .commands = {Command::kScan, Command::kGenerate, Command::kExport, Command::kCheck},
     .help = "of the links to one URL keep: folder, the first in\n"
             "each folder (the default with several DIRs); all,\n"
             "the first anywhere; none, every one",
     .store = StoreDedupe},
    {.name = "loose", .commands = kReadsFolders,
     .help = "http and https, \"www.\", a final \"/\" and the\n"
             "#fragment make no difference to a URL",
     .store = StoreFlag<&Options::loose>},
    {.name = "all-link-files", .commands = kReadsFolders,
     .help = "also read *.website and *.desktop links",
     .store = StoreFlag<&Options::all_link_files>},
    {.name = "no-toolbar", .commands = {Command::kExport},
     .help = "the Links folder as a plain folder",
     .store = StoreFlag<&Options::toolbar, false>},
    {.name = "style", .value = Value::kStyle, .value_name = "tree",
     .commands = {Command::kGenerate}, .help = "folders nested, counted and searchable",
     .store = StoreStyle},
    {.name = "utf8", .commands = {Command::kScan, Command::kDuplicates},
     .help = "convert names and URLs not in UTF-8", .store = StoreFlag<&Options::utf8>},
    {.name = "codepage", .value = Value::kNumber, .value_name = "N",
     .commands = {Command::kScan, Command::kGenerate, Command::kExport, Command::kDuplicates,
                  Command::kCheck, Command::kOpen},
     .help = "the Windows code page of such bytes (874, 1250 to\n"
             "1258; default 1252); with scan it implies --utf8",
     .store = StoreCodePage},
    {.name = "results", .value = Value::kFile, .value_name = "FILE",
     .commands = {Command::kGenerate, Command::kExport, Command::kCheck},
     .help = "check: keep results in FILE, fetch only what it lacks;\n"
             "--jobs --per-host --timeout --max-age --summary --ca-file",
     .store = StoreResults},
    {.name = "max-age", .value = Value::kNumber, .low = 0, .high = 100000,
     .commands = kCheckOnly, .store = StoreNumber<&Options::max_age_days>},
    {.name = "jobs", .value = Value::kNumber, .low = 1, .high = 1000, .commands = kCheckOnly,
     .store = StoreNumber<&Options::jobs>},
    {.name = "per-host", .value = Value::kNumber, .low = 1, .high = 100000,
     .commands = kCheckOnly, .store = StoreNumber<&Options::per_host>},
    {.name = "timeout", .value = Value::kNumber, .low = 1, .high = 100000,
     .commands = kCheckOnly, .store = StoreNumber<&Options::timeout_seconds>},
    {.name = "summary", .commands = kCheckOnly, .store = StoreFlag<&Options::summary>},
    {.name = "fail-on-dead", .commands = kCheckOnly,
     .store = StoreFlag<&Options::fail_on_dead>},
    {.name = "ca-file", .value = Value::kFile, .commands = kCheckOnly, .store = StoreCaFile},
    {.name = "dead", .value = Value::kMode, .value_name = "MODE",
     .commands = {Command::kGenerate, Command::kExport},
     .help = "keep, mark, drop, archive dead links\n"
             "(of --results=FILE; --dead-classes=...; --moved=follow)",
     .store = StoreDead},
    {.name = "moved", .value = Value::kMode, .value_name = "MODE",
     .commands = {Command::kGenerate, Command::kExport},
     .store = StoreMoved},
    {.name = "dead-classes", .value = Value::kClassList,
     .commands = {Command::kGenerate, Command::kExport, Command::kCheck},
     .store = StoreDeadClasses},
    {.name = "help", .short_name = 'h', .commands = CommandSet::All(),
     .help = "show this help, or the version, and exit", .ends = Outcome::kHelp},
    {.name = "version", .short_name = 'V', .commands = CommandSet::All(), .help = "",
     .ends = Outcome::kVersion},
};

// The help's column of text.
constexpr size_t kTextColumn = 25;

// A long option as typed, whole or cut short to a beginning that only one
// option has; nullptr for none or several.
const OptionRow* FindLong(std::string_view typed) {
  for (const OptionRow& row : kOptions) {
    if (typed == row.name) return &row;
  }
  const OptionRow* found = nullptr;
  for (const OptionRow& row : kOptions) {
    if (std::string_view(row.name).substr(0, typed.size()) != typed) continue;
    if (found != nullptr) return nullptr;
    found = &row;
  }
  return found;
}

const OptionRow* FindShort(char letter) {
  for (const OptionRow& row : kOptions) {
    if (row.short_name != 0 && row.short_name == letter) return &row;
  }
  return nullptr;
}

// True for a whole number from `low` to `high`, written in at most six digits.
bool IsNumberInRange(const std::string& value, int low, int high) {
  if (value.empty() || value.size() > 6 ||
      value.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const int n = ToInt(value);
  return n >= low && n <= high;
}

std::string Quoted(const OptionRow& row) { return "'--" + std::string(row.name) + "'"; }

// Checks and stores the value of `row`; "" or the problem.
std::string Apply(const OptionRow& row, const std::string& value, Options* options) {
  if (row.value == Value::kNumber && row.low <= row.high &&
      !IsNumberInRange(value, row.low, row.high)) {
    return "option " + Quoted(row) + " takes a number from " + std::to_string(row.low) +
           " to " + std::to_string(row.high) + ", not '" + value + "'";
  }
  return row.store(value, options);
}

// Reads the long option `arg` ("--name" or "--name=value"), taking its value
// from `args[*next]` when it needs one and has no "=". Returns the problem or "".
std::string ReadLongOption(const std::string& arg, const std::vector<std::string>& args,
                           size_t* next, ParsedArguments* parsed) {
  const size_t equals = arg.find('=');
  const std::string typed = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
  const OptionRow* row = FindLong(typed);
  if (row == nullptr) return "unknown option '--" + typed + "'";
  std::string value;
  if (row->value == Value::kNone) {
    if (equals != std::string::npos) return "option " + Quoted(*row) + " takes no value";
  } else if (equals != std::string::npos) {
    value = arg.substr(equals + 1);
  } else if (*next < args.size()) {
    value = args[(*next)++];  // even one that begins with "-", as getopt takes it
  } else {
    return "option " + Quoted(*row) + " needs " + ValueWords(row->value);
  }
  parsed->given.emplace_back(row->name);
  parsed->outcome = row->ends;
  return row->store != nullptr ? Apply(*row, value, &parsed->options) : std::string();
}

// Reads the short options grouped in `arg` ("-h", "-hV"). Returns the problem or "".
std::string ReadShortOptions(const std::string& arg, ParsedArguments* parsed) {
  for (size_t i = 1; i < arg.size() && parsed->outcome == Outcome::kRun; ++i) {
    const OptionRow* row = FindShort(arg[i]);
    if (row == nullptr) {
      // A byte of a character beyond ASCII means nothing alone.
      const bool ascii = static_cast<unsigned char>(arg[i]) < 0x80;
      return "unknown option '" + (ascii ? arg.substr(0, 1) + arg[i] : arg) + "'";
    }
    parsed->given.emplace_back(row->name);
    parsed->outcome = row->ends;
  }
  return "";
}

// The names of `commands` in the order of Command, joined by ", ", the
// last two by `last_joint`.
std::string CommandNames(CommandSet commands, std::string_view last_joint) {
  std::string names;
  int left = commands.Size();
  for (int i = 0; i < kCommandCount; ++i) {
    const auto command = static_cast<Command>(i);
    if (!commands.Has(command)) continue;
    names += CommandName(command);
    --left;
    if (left > 1) names += ", ";
    if (left == 1) names += last_joint;
  }
  return names;
}

}  // namespace

std::string_view CommandName(Command command) {
  static constexpr std::string_view kNames[kCommandCount] = {
      "scan", "generate", "export", "duplicates", "check", "open"};
  return kNames[static_cast<int>(command)];
}

ParsedArguments ParseArguments(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  const bool operand_ends_options = std::getenv("POSIXLY_CORRECT") != nullptr;
  bool options_ended = false;
  size_t next = 0;
  while (next < args.size() && parsed.outcome == Outcome::kRun) {
    const std::string& arg = args[next++];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      parsed.operands.push_back(arg);
      options_ended = options_ended || operand_ends_options;
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    parsed.problem = arg[1] == '-' ? ReadLongOption(arg, args, &next, &parsed)
                                   : ReadShortOptions(arg, &parsed);
    if (!parsed.problem.empty()) parsed.outcome = Outcome::kUsageError;
  }
  return parsed;
}

std::string OptionProblem(const ParsedArguments& parsed, Command command) {
  for (const std::string& name : parsed.given) {
    const OptionRow* row = FindLong(name);
    if (row == nullptr || row->commands.Has(command)) continue;
    return "option " + Quoted(*row) + " is for " + CommandNames(row->commands, " and ") +
           " only, not for '" +
           std::string(CommandName(command)) + "'";
  }
  if (parsed.options.dead != favorites::DeadMode::kKeep && parsed.options.results_file.empty()) {
    return "option '--dead' needs --results=FILE, the results of a check";
  }
  if (parsed.options.moved != favorites::MovedMode::kKeep && parsed.options.results_file.empty()) {
    return "option '--moved' needs --results=FILE, the results of a check";
  }
  return "";
}

bool TakesOptions(Command command) {
  for (const OptionRow& row : kOptions) {
    if (row.store != nullptr && row.commands.Has(command)) return true;
  }
  return false;
}

std::string HelpLine(int indent, const std::string& label, std::string_view text) {
  std::string out(static_cast<size_t>(indent), ' ');
  out += label;
  out.append(out.size() < kTextColumn ? kTextColumn - out.size() : 2, ' ');
  for (const char c : text) {
    out += c;
    if (c == '\n') out.append(kTextColumn, ' ');
  }
  return out + "\n";
}

std::string OptionsHelp() {
  std::string help;
  const size_t count = std::size(kOptions);
  for (size_t i = 0; i < count; ++i) {
    const OptionRow& row = kOptions[i];
    if (row.help == nullptr || *row.help == '\0') continue;
    std::string label;
    // The rows that share this line follow it, with "" as their text.
    for (size_t j = i; j < count && (j == i || (kOptions[j].help != nullptr &&
                                                *kOptions[j].help == '\0'));
         ++j) {
      const OptionRow& shown = kOptions[j];
      if (j > i) label += ", ";
      if (shown.short_name != 0) label.append("-").append(1, shown.short_name).append(", ");
      label.append("--").append(shown.name);
      if (shown.value_name != nullptr) label.append("=").append(shown.value_name);
    }
    // An option of one or two commands says which; the others say so in words.
    const std::string commands =
        row.commands.Size() <= 2 ? CommandNames(row.commands, ", ") + ": " : "";
    help += HelpLine(row.short_name != 0 ? 2 : 6, label, commands + row.help);
  }
  return help;
}

}  // namespace cli
