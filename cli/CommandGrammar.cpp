/*
 * Reads a command line against a form's option table and builds the usage text from that same
 * table. ParseCommand walks the words once from left to right, looks each option up, refuses
 * clashing alternatives, runs the value checks and files what it finds in a ParsedCommand; the
 * first error ends the walk. The helpers hand around pointers into form.options, so that table
 * must not change meanwhile.
 */
#include "cli/CommandGrammar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "media/RecordingName.h"

namespace {

// Short words need no length test: "" and "-" just compare unequal. "-5" is no option word either,
// so it can be an option's value.
bool IsOptionWord(const std::string& s) { return s.compare(0, 2, "--") == 0; }

const CommandOption* FindOption(const CommandForm& form, const std::string& word)
{
    for (const CommandOption& o : form.options)
        if (o.takes != CommandOption::Bare && word == o.word)
            return &o;
    return nullptr;
}

const CommandOption* BareOption(const CommandForm& form)
{
    for (const CommandOption& o : form.options)
        if (o.takes == CommandOption::Bare)
            return &o;
    return nullptr;
}

// The option as a message names it: its word, or for the bare word what it stands for.
std::string Named(const CommandOption& o) { return o.takes == CommandOption::Bare ? o.value : o.word; }

// The key of a given option in ParsedCommand.
std::string KeyOf(const CommandOption& o) { return o.takes == CommandOption::Bare ? std::string() : o.word; }

// The option as its usage line shows it, without brackets: "--card DIR", "--check [KIND]".
std::string Shown(const CommandOption& o)
{
    switch (o.takes) {
    case CommandOption::Flag: return o.word;
    case CommandOption::Value:
    case CommandOption::Words: return std::string(o.word) + " " + o.value;
    case CommandOption::OptionalValue: return std::string(o.word) + " [" + o.value + "]";
    case CommandOption::Bare: break;
    }
    return o.value;
}

// The alternatives an option belongs to ("[A | B]"): the rows from the bracketed one through its
// OrPrevious followers; just the option itself when it has none.
std::vector<const CommandOption*> AlternativesOf(const CommandForm& form, const CommandOption* o)
{
    // Works only for a pointer into form.options itself, as FindOption and BareOption return; a
    // pointer to a copy of the row would give a meaningless index.
    const size_t at = static_cast<size_t>(o - form.options.data());
    // With row 3 Bracketed, rows 4 and 5 OrPrevious and o at row 4, first steps back to 3 and last
    // moves on to 5.
    size_t first = at, last = at;
    while (first > 0 && form.options[first].shown == CommandOption::OrPrevious)
        --first;
    while (last + 1 < form.options.size() && form.options[last + 1].shown == CommandOption::OrPrevious)
        ++last;
    std::vector<const CommandOption*> group;
    for (size_t i = first; i <= last; ++i)
        group.push_back(&form.options[i]);
    return group;
}

// False with *error when an alternative of `o` was given already.
bool Excludes(const CommandForm& form, const CommandOption* o, const ParsedCommand& p, std::string* error)
{
    // The message names the pair in table order, whichever was given first; comparing the pointers
    // gives that order because both point into one vector.
    for (const CommandOption* other : AlternativesOf(form, o)) {
        if (other != o && p.Has(KeyOf(*other))) {
            const bool otherFirst = other < o;
            *error = "either " + Named(otherFirst ? *other : *o) + " or " + Named(otherFirst ? *o : *other) +
                     ", not both";
            return false;
        }
    }
    return true;
}

bool Checked(const CommandOption& o, const std::string& value, std::string* error)
{
    // Named gives the check the bare word's placeholder, since its key is empty and would leave a
    // message without a name.
    return !o.check || o.check(Named(o), value, error);
}

std::vector<std::string> UsageParts(const CommandForm& form)
{
    std::vector<std::string> parts;
    for (const CommandOption& o : form.options) {
        switch (o.shown) {
        case CommandOption::Plain: parts.push_back(Shown(o)); break;
        case CommandOption::Bracketed: parts.push_back("[" + Shown(o) + "]"); break;
        // Goes inside the closing bracket of the part before: "[--a X]" followed by --b becomes
        // "[--a X | --b]".
        case CommandOption::OrPrevious:
            if (!parts.empty() && parts.back().back() == ']') {
                parts.back().insert(parts.back().size() - 1, " | " + Shown(o));
                break;
            }
            parts.push_back("[" + Shown(o) + "]");
            break;
        case CommandOption::Hidden: break;
        }
    }
    return parts;
}

const char kProgram[] = "blackbox-viewer";

}  // namespace

const std::string& ParsedCommand::Value(const std::string& word) const
{
    static const std::string none;
    const auto it = m_given.find(word);
    // A flag has an entry without values, on which front() would be undefined; it reads as "",
    // like an absent option.
    return it == m_given.end() || it->second.empty() ? none : it->second.front();
}

const std::vector<std::string>& ParsedCommand::Values(const std::string& word) const
{
    static const std::vector<std::string> none;
    const auto it = m_given.find(word);
    return it == m_given.end() ? none : it->second;
}

bool CommandAsksFor(const CommandForm& form, const std::vector<std::string>& args)
{
    if (!form.modeWord || std::find(args.begin(), args.end(), form.modeWord) == args.end())
        return false;
    if (!form.given)
        return true;
    // With given "--format" and givenValue "mp4", only a "--format" directly followed by "mp4"
    // matches; the i + 1 test keeps the read inside args.
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == form.given && (!form.givenValue || (i + 1 < args.size() && args[i + 1] == form.givenValue)))
            return true;
    return false;
}

bool ParseCommand(const CommandForm& form, const std::vector<std::string>& args, ParsedCommand* out,
                  std::string* error, const std::vector<const CommandForm*>& siblings)
{
    // Filled here and moved to *out only at the end, so a refused command line leaves *out as it
    // was.
    ParsedCommand p;
    const CommandOption* bare = BareOption(form);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!IsOptionWord(a)) {
            // A second bare word is refused as unexpected, and so is an empty argument.
            if (!bare || p.Has(std::string()) || a.empty()) {
                *error = "unexpected argument " + EscapeNameForOutput(a);
                return false;
            }
            if (!Excludes(form, bare, p, error) || !Checked(*bare, a, error))
                return false;
            p.Add(std::string(), a);
            continue;
        }
        const CommandOption* o = FindOption(form, a);
        if (!o) {
            // An option unknown here may belong to a sibling form; the message then says what to
            // add, such as "it needs --format mp4".
            for (const CommandForm* other : siblings) {
                if (other != &form && FindOption(*other, a) && other->given) {
                    *error = a + " makes " + other->makes + ": it needs " + other->given +
                             (other->givenValue ? std::string(" ") + other->givenValue : std::string());
                    return false;
                }
            }
            *error = "unexpected argument " + EscapeNameForOutput(a);
            return false;
        }
        if (p.Has(a)) {
            *error = a + " is given twice";
            return false;
        }
        if (!Excludes(form, o, p, error))
            return false;
        const bool valueFollows = i + 1 < args.size() && !IsOptionWord(args[i + 1]);
        // Takes the next word as the option's value, when its check lets it.
        const auto takeNext = [&] { return Checked(*o, args[i + 1], error) && (p.Add(a, args[++i]), true); };
        // Records the option even when no value follows, so that Has sees it and a repeat is
        // caught. takeNext appends to this same entry and advances i, which keeps the outer loop
        // from reading the value again as a bare word.
        p.Add(a);
        switch (o->takes) {
        case CommandOption::Flag:
            break;
        case CommandOption::Value:
            if (!valueFollows || args[i + 1].empty())
                return RefuseValue(error, a + " needs " + o->needs);
            if (!takeNext())
                return false;
            break;
        case CommandOption::OptionalValue:
            if (valueFollows && !takeNext())
                return false;
            break;
        case CommandOption::Words:
            while (i + 1 < args.size() && !IsOptionWord(args[i + 1]))
                if (!takeNext())
                    return false;
            if (p.Values(a).empty())
                return RefuseValue(error, a + " needs " + o->needs);
            break;
        case CommandOption::Bare:
            break;
        }
    }
    // Runs after the walk, so a wrong word is reported before a missing option.
    for (const CommandOption& o : form.options) {
        if (o.required && !p.Has(KeyOf(o))) {
            *error = Shown(o) + " is missing";
            return false;
        }
    }
    *out = std::move(p);
    return true;
}

std::string CommandUsageLine(const CommandForm& form)
{
    std::string line = kProgram;
    for (const std::string& part : UsageParts(form))
        line += " " + part;
    return line;
}

std::string CommandHelpLines(const CommandForm& form, size_t width)
{
    // sizeof counts the terminating null, which stands in for the space after the name: 2 + 16 =
    // 18 columns, where the first option starts.
    const std::string indent(2 + sizeof kProgram, ' ');
    std::string text = std::string("  ") + kProgram, line = text;
    for (const std::string& part : UsageParts(form)) {
        // The 1 is the space before the part. With width 80, a line of 70 still takes a part of 9
        // but wraps one of 10. A part is not split, so one longer than the width overruns it.
        if (line.size() + 1 + part.size() > width && line != indent) {
            text += "\n" + indent + part;
            line = indent + part;
        } else {
            text += " " + part;
            line += " " + part;
        }
    }
    return text + "\n";
}

bool ReadSeconds(const std::string& text, double* out)
{
    double v = 0;
    const char* end = text.data() + text.size();
    // from_chars ignores the locale, so the decimal point is a dot everywhere. Fixed format stops
    // at the "e" of "1e3", which p != end then refuses; isfinite is needed because "inf" and "nan"
    // do parse.
    const auto [p, ec] = std::from_chars(text.data(), end, v, std::chars_format::fixed);
    if (text.empty() || ec != std::errc() || p != end || !std::isfinite(v) || v < 0)
        return false;
    *out = v;
    return true;
}

bool RefuseValue(std::string* error, std::string text)
{
    *error = std::move(text);
    return false;
}

bool CheckSeconds(const std::string& word, const std::string& value, std::string* error)
{
    double v = 0;
    // RefuseValue returns false, so the message is set only when the reading fails.
    return ReadSeconds(value, &v) ||
           RefuseValue(error, word + " needs a number of seconds (0 or more), not " + EscapeNameForOutput(value));
}

bool ReadKind(const std::string& text, int* out)
{
    // The length test comes first, so text[0] is there to read and "12" is not taken as 1.
    if (text.size() != 1 || text[0] < '0' || text[0] > '4')
        return false;
    *out = text[0] - '0';
    return true;
}

bool CheckKind(const std::string& word, const std::string& value, std::string* error)
{
    int kind = 0;
    return ReadKind(value, &kind) ||
           RefuseValue(error, word + " takes a kind: 0 (event), 1 (driving), 2 (parking), 3 (manual) or 4 (all), not " +
                                  EscapeNameForOutput(value));
}
