#pragma once
// The one grammar of the command line: a form (one mode's command line) is a table of options,
// and every form is read by the same tokenizer with the same rules, so that the modes cannot
// drift apart:
// - a word that starts with "--" is an option; it must be one of the form's, given once;
// - an option that takes a value takes the next word, which must be there, must not be empty
//   and must not start with "--" ("--card --x" is a usage error in every mode);
// - an option with an optional value takes the next word when it is no option;
// - an option that takes words takes every following word up to the next option, at least one;
// - a word that is no option and no option's value is the form's bare word when it has one
//   (the window's folder), else an unexpected argument;
// - options shown as alternatives ("[A | B]") exclude each other;
// - a required option that is missing is named.
// A usage error names the option; the mode prints it with the form's usage line
// (cli/ViewerModes.h). The usage line is made from the same table, so it cannot disagree with
// what is accepted.
//
// Threads: plain data and functions; the tables are constant.
#include <map>
#include <string>
#include <vector>

struct CommandOption {
    enum Takes {
        Flag,           // nothing follows it
        Value,          // the next word
        OptionalValue,  // the next word when it is no option ("--check [KIND]")
        Words,          // every following word up to the next option (the recording names)
        Bare,           // no option word: a word standing alone ("DIR" of the window's form)
    };
    enum Shown {
        Plain,       // shown as it is
        Bracketed,   // shown in brackets: the command has a meaning without it
        OrPrevious,  // an alternative to the option before it, in the same brackets; excludes it
        Hidden,      // accepted, not shown (the benchmarks' options)
    };
    const char* word;   // "--card"; "" for Bare
    Takes takes;
    const char* value;  // what follows the word in the usage line ("DIR", "NAME...", "KIND")
    std::string needs;  // what the value is, for "--x needs ..." when it is missing
    Shown shown;
    bool required;      // the form cannot run without it
    // Checks a value (null: any word); false with *error naming the option.
    bool (*check)(const std::string& word, const std::string& value, std::string* error);
};

// One mode's command line. It is asked for by its mode word, and where two forms share that word
// (the AVI and the MP4 export), by another option given too, or given with a value.
struct CommandForm {
    const char* name;        // prefixes the form's messages: "export", "list trips"
    const char* modeWord;    // the option that asks for it ("--export"); null: the window's form
    const char* given;       // and this option too (null: the mode word alone)...
    const char* givenValue;  // ...with this value (null: any or none)
    const char* makes;       // what it makes, for the message when its options go to a sibling
    std::vector<CommandOption> options;  // in the order of the usage line
};

// Whether the command line asks for the form: its mode word, and `given` (with its value).
bool CommandAsksFor(const CommandForm& form, const std::vector<std::string>& args);

// What a command line gave, by option word ("" for the bare word).
class ParsedCommand {
public:
    bool Has(const std::string& word) const { return m_given.count(word) != 0; }
    // The value given (the first for Words); "" when the option is absent or takes none.
    const std::string& Value(const std::string& word) const;
    // Every value given (the recording names of a Words option).
    const std::vector<std::string>& Values(const std::string& word) const;

    void Add(const std::string& word) { m_given[word]; }
    void Add(const std::string& word, const std::string& value) { m_given[word].push_back(value); }

private:
    std::map<std::string, std::vector<std::string>> m_given;
};

// Reads `args` (the program's arguments without its name) by the form's table. False with
// *error set to the first usage error, naming the option. siblings: forms of the same mode word
// (the AVI and the MP4 export), whose options are named as theirs when given to this one.
bool ParseCommand(const CommandForm& form, const std::vector<std::string>& args, ParsedCommand* out,
                  std::string* error, const std::vector<const CommandForm*>& siblings = {});

// The form's usage line: "blackbox-viewer --card DIR --check [KIND]".
std::string CommandUsageLine(const CommandForm& form);

// The usage line cut for the help text: "  " first, and a continuation indented under the
// first option wherever the next option would take the line past `width` characters.
std::string CommandHelpLines(const CommandForm& form, size_t width);

// Sets *error and returns false: how a value check refuses.
bool RefuseValue(std::string* error, std::string text);

// Value checks shared by the forms.
// Seconds into a recording: a plain decimal number, 0 or more ("12", "4.5").
bool ReadSeconds(const std::string& text, double* out);
bool CheckSeconds(const std::string& word, const std::string& value, std::string* error);
// A kind of recording of the list: 0 event, 1 driving, 2 parking, 3 manual, 4 all.
bool ReadKind(const std::string& text, int* out);
bool CheckKind(const std::string& word, const std::string& value, std::string* error);
