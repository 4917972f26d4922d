// The table of UCI options: names, types, defaults and current values.
#pragma once

struct option_t {
    const char* name;
    bool listed;
    const char* default_text;
    const char* uci_type;
    const char* uci_extra;
    const char* value;
};

extern option_t Option[];

void option_init();
void option_list();
bool option_set(const char name[], const char value[]);
// After a set: one info line when the number of a spin option lies outside
// its advised range, saying what the engine makes of it.
void option_note_range(const char name[]);
// The current value; of a setting with two listings ("Threads" and
// "Number of Threads"), the value of the listing changed last, by either
// name.
const char* option_get(const char name[]);
const char* option_get_string(const char name[]);
// The number, as far as the engine takes it (option.cpp's limits).
int option_get_int(const char name[]);
// A percentage option as a weight in 256ths, rounded: 100 gives 256.
int option_get_weight(const char name[]);
bool option_get_bool(const char name[]);
// True for a known option of the button type (set by its name alone).
bool option_is_button(const char name[]);
