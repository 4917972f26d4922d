// The option table and its getters. Values are kept as text and converted
// by the reader at the moment it reads them.

#include "option.h"

#include <cstdio>

#include "platform.h"
#include "send.h"
#include "util.h"

option_t Option[] = {
    {"Hash", true, "128", "spin", "min 4 max 1024", nullptr},
    {"Search Time", true, "0", "spin", "min 0 max 3600", nullptr},
    {"Search Depth", true, "0", "spin", "min 0 max 20", nullptr},
    {"Ponder", true, "false", "check", "", nullptr},
    {"OwnBook", true, "true", "check", "", nullptr},
    {"BookFile", true, "performance.bin", "string", "", nullptr},
    {"MultiPV", true, "1", "spin", "min 1 max 10", nullptr},
    {"NullMove Pruning", true, "Always", "combo", "var Always var Fail High var Never", nullptr},
    {"NullMove Reduction", true, "3", "spin", "min 1 max 4", nullptr},
    {"Verification Search", true, "Always", "combo", "var Always var Endgame var Never", nullptr},
    {"Verification Reduction", true, "5", "spin", "min 1 max 6", nullptr},
    {"History Pruning", true, "true", "check", "", nullptr},
    {"History Threshold", true, "70", "spin", "min 0 max 100", nullptr},
    {"Futility Pruning", true, "true", "check", "", nullptr},
    {"Futility Margin", true, "100", "spin", "min 0 max 500", nullptr},
    {"Extended Futility Margin", true, "200", "spin", "min 0 max 900", nullptr},
    {"Delta Pruning", true, "true", "check", "", nullptr},
    {"Delta Margin", true, "50", "spin", "min 0 max 500", nullptr},
    {"Quiescence Check Plies", true, "1", "spin", "min 0 max 2", nullptr},
    {"Material", true, "100", "spin", "min 0 max 400", nullptr},
    {"Piece Activity", true, "100", "spin", "min 0 max 400", nullptr},
    {"Piece Square Activity", true, "100", "spin", "min 0 max 400", nullptr},
    {"King Safety", true, "100", "spin", "min 0 max 400", nullptr},
    {"Pawn Structure", true, "100", "spin", "min 0 max 400", nullptr},
    {"Passed Pawns", true, "100", "spin", "min 0 max 400", nullptr},
    {"Vireo Lazy Eval", true, "true", "check", "", nullptr},
    {"Vireo Lazy Eval Margin", true, "200", "spin", "min 0 max 900", nullptr},
    {"Vireo Lazy Eval Mobility Margin", true, "125", "spin", "min 0 max 900", nullptr},
    {"Vireo Exchange Bonus", false, "20", "spin", "min 0 max 100", nullptr},
    {"Vireo King Pawn Endgame Bonus", true, "30", "spin", "min 0 max 100", nullptr},
    {"Vireo Rook Pawn Endgame Penalty", true, "10", "spin", "min 0 max 100", nullptr},
    {"Number of Threads", true, "1", "spin", "min 1 max 16", nullptr},
    // Conventional names and controls that controllers and GUIs expect.
    {"Threads", true, "1", "spin", "min 1 max 16", nullptr},
    {"Move Overhead", true, "0", "spin", "min 0 max 5000", nullptr},
    {"Clear Hash", true, "", "button", "", nullptr},
    {"UCI_Chess960", true, "false", "check", "", nullptr},
    // Syzygy tablebases, with the names and ranges GUIs know.
    {"SyzygyPath", true, "<empty>", "string", "", nullptr},
    {"SyzygyProbeDepth", true, "1", "spin", "min 1 max 100", nullptr},
    {"Syzygy50MoveRule", true, "true", "check", "", nullptr},
    {"SyzygyProbeLimit", true, "7", "spin", "min 0 max 7", nullptr},
    // Play at a chosen strength; the seed fixes the choices a level makes.
    {"UCI_LimitStrength", true, "false", "check", "", nullptr},
    {"UCI_Elo", true, "1350", "spin", "min 1350 max 2500", nullptr},
    {"Strength Seed", true, "0", "spin", "min 0 max 2147483647", nullptr},
    // An internal level instead of UCI_Elo's (0: none), for calibration.
    {"Strength Level", false, "0", "spin", "min 0 max 3500", nullptr},
    // Win, draw and loss odds with every score.
    {"UCI_ShowWDL", true, "false", "check", "", nullptr},
    {nullptr, false, nullptr, nullptr, nullptr, nullptr},
};

// Two listings of one setting. Each keeps the value last sent to it, and
// the setting is the value of the one whose own value changed last: a GUI
// that sends every option as it starts the engine, in the order of the
// listing, sends both, and the one its user changed must win whichever
// comes first. A value sent again changes nothing.
struct option_alias_t {
    const char* names[2];
    int in_force; // the index of the listing whose value the setting is
};

static option_alias_t OptionAliases[] = {
    {{"Number of Threads", "Threads"}, 0},
};

// Where the engine holds a number, whatever was set. The readers of the
// thread count (no more than the system can run), of MultiPV and of the
// strength keep to the advised range (an internal level to the top one),
// the table to at most 1024 MB. The search's and the evaluation's numbers
// stop where their arithmetic would overflow or leave its range: margins
// past the whole score scale and reductions past the deepest search, so
// that nothing changes beyond them; weights and bonuses at a hundred times
// their defaults and more. Anything else is used as it is.
struct option_limit_t {
    const char* name;
    int least;
    int most;
};

constexpr int Unlimited = 2147483647;
constexpr int MarginLimit = 100000;
constexpr int DepthLimit = 100;
constexpr int TermLimit = 10000;

static const option_limit_t OptionLimits[] = {
    {"Hash", -Unlimited, 1024},
    {"MultiPV", 1, 10},
    {"NullMove Reduction", -DepthLimit, DepthLimit},
    {"History Threshold", -TermLimit, TermLimit},
    {"Futility Margin", -MarginLimit, MarginLimit},
    {"Extended Futility Margin", -MarginLimit, MarginLimit},
    {"Delta Margin", -MarginLimit, MarginLimit},
    {"Quiescence Check Plies", -TermLimit, TermLimit},
    {"Material", -TermLimit, TermLimit},
    {"Piece Activity", -TermLimit, TermLimit},
    {"Piece Square Activity", -TermLimit, TermLimit},
    {"King Safety", -TermLimit, TermLimit},
    {"Pawn Structure", -TermLimit, TermLimit},
    {"Passed Pawns", -TermLimit, TermLimit},
    {"Vireo Lazy Eval Margin", -MarginLimit, MarginLimit},
    {"Vireo Lazy Eval Mobility Margin", -MarginLimit, MarginLimit},
    {"Vireo Exchange Bonus", -TermLimit, TermLimit},
    {"Vireo King Pawn Endgame Bonus", -TermLimit, TermLimit},
    {"Vireo Rook Pawn Endgame Penalty", -TermLimit, TermLimit},
    {"Number of Threads", 1, PlatformThreadLimit},
    {"Threads", 1, PlatformThreadLimit},
    {"UCI_Elo", 1350, 2500},
    {"Strength Level", -Unlimited, 3500},
};

// The number the engine uses for a text set to a spin option.
static int option_limited(const char name[], const char text[]) {
    const int n = my_atoi(text);
    for (const option_limit_t& limit : OptionLimits) {
        if (!my_string_equal(limit.name, name)) continue;
        if (n < limit.least) return limit.least;
        if (n > limit.most) return limit.most;
    }
    return n;
}

// The range a spin option advises, from its "min A max B".
static bool option_advised_range(const option_t* opt, int* least, int* most) {
    if (!my_string_equal(opt->uci_type, "spin")) return false;
    return sscanf(opt->uci_extra, "min %d max %d", least, most) == 2;
}

static option_t* option_find(const char name[]) {
    for (option_t* opt = Option; opt->name != nullptr; opt++) {
        if (my_string_equal(opt->name, name)) return opt;
    }
    return nullptr;
}

void option_init() {
    for (option_t* opt = Option; opt->name != nullptr; opt++) {
        my_string_set(&opt->value, opt->default_text);
    }
    for (option_alias_t& alias : OptionAliases) alias.in_force = 0;
}

void option_list() {
    for (const option_t* opt = Option; opt->name != nullptr; opt++) {
        if (!opt->listed) continue;
        if (my_string_equal(opt->uci_type, "button")) {
            send("option name %s type button", opt->name); // a button has no value
        } else if (!my_string_empty(opt->uci_extra)) {
            send("option name %s type %s default %s %s", opt->name, opt->uci_type, opt->value,
                 opt->uci_extra);
        } else {
            send("option name %s type %s default %s", opt->name, opt->uci_type, opt->value);
        }
    }
}

bool option_set(const char name[], const char value[]) {
    option_t* opt = option_find(name);
    if (opt == nullptr) return false;
    const bool changed = !my_string_equal(opt->value, value);
    my_string_set(&opt->value, value);
    for (option_alias_t& alias : OptionAliases) {
        for (int i = 0; i < 2; i++) {
            if (changed && my_string_equal(name, alias.names[i])) alias.in_force = i;
        }
    }
    return true;
}

void option_note_range(const char name[]) {
    const option_t* opt = option_find(name);
    int least, most;
    if (opt == nullptr || !option_advised_range(opt, &least, &most)) return;
    const int n = my_atoi(opt->value);
    const int used = option_limited(opt->name, opt->value);
    if (n >= least && n <= most) {
        // Inside the range, only a system's limit (no threads) holds it.
        if (used != n) {
            send("info string %s %s is more than this build can run: %d is used", opt->name,
                 opt->value, used);
        }
        return;
    }
    if (used != n) {
        send("info string %s %s is outside the advised range %d to %d: %d is used", opt->name,
             opt->value, least, most, used);
    } else if (my_string_equal(opt->name, "Hash") && n < least) {
        send("info string %s %s is outside the advised range %d to %d: the table keeps its size",
             opt->name, opt->value, least, most);
    } else {
        send("info string %s %s is outside the advised range %d to %d: it is used as it is",
             opt->name, opt->value, least, most);
    }
}

const char* option_get(const char name[]) {
    for (const option_alias_t& alias : OptionAliases) {
        if (my_string_equal(name, alias.names[0]) || my_string_equal(name, alias.names[1])) {
            name = alias.names[alias.in_force];
        }
    }
    const option_t* opt = option_find(name);
    if (opt == nullptr) my_fatal("option_get(): unknown option \"%s\"\n", name);
    return opt->value;
}

const char* option_get_string(const char name[]) { return option_get(name); }

int option_get_int(const char name[]) { return option_limited(name, option_get(name)); }

int option_get_weight(const char name[]) { return (option_get_int(name) * 256 + 50) / 100; }

bool option_get_bool(const char name[]) {
    const char* value = option_get(name);
    return my_string_equal(value, "true") || my_string_equal(value, "yes") ||
           my_string_equal(value, "1");
}

bool option_is_button(const char name[]) {
    const option_t* opt = option_find(name);
    return opt != nullptr && my_string_equal(opt->uci_type, "button");
}
