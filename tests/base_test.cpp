// The base layer: run-time utilities and the option table.

#include <gtest/gtest.h>

#include "base/option.h"
#include "base/util.h"
#include "engine_fixture.h"

// Checks text, rounding, random-number and timer helpers directly, then the option table through
// its get and set calls and through engine command lines. Option values outlive a single test, so
// those tests share a fixture whose teardown calls the reset. Values go in as text and are
// converted or limited by the time a typed getter returns them.
TEST(Util, RandomAndRounding) {
    for (int i = 0; i < 100; i++) EXPECT_EQ(my_random(1), 0);
    EXPECT_EQ(my_random(0), 0);
    for (int i = 0; i < 1000; i++) {
        const int r = my_random(7);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 7);
    }
    // Halves round upward, not away from zero: 2.5 gives 3 but -2.5 gives -2, while -2.6 is nearer
    // to -3.
    EXPECT_EQ(my_round(2.5), 3);
    EXPECT_EQ(my_round(-2.5), -2);
    EXPECT_EQ(my_round(-2.6), -3);
}

TEST(Util, Strings) {
    EXPECT_TRUE(my_string_equal("hash", "Hash"));
    EXPECT_TRUE(my_string_equal("NUMBER of threads", "Number of Threads"));
    EXPECT_FALSE(my_string_equal("Hash", "Hash "));
    EXPECT_TRUE(my_string_empty(nullptr));
    EXPECT_TRUE(my_string_empty(""));
    EXPECT_FALSE(my_string_empty(" "));
    const char* text = nullptr;
    my_string_set(&text, "abc");
    EXPECT_STREQ(text, "abc");
    my_string_clear(&text);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(my_atoll("12345678901234"), 12345678901234LL);
    EXPECT_EQ(my_atoll("x"), 0);
}

TEST(Util, TimerUsage) {
    my_timer_t timer;
    my_timer_reset(&timer);
    // No real time has built up after a reset, so usage must come out as 0.0 and not as the result
    // of 0/0.
    EXPECT_EQ(my_timer_cpu_usage(&timer), 0.0);
    EXPECT_EQ(my_timer_elapsed_real(&timer), 0.0);
    // Processor time beyond wall time is reported as full use, never more.
    timer.real_total = 1.0;
    timer.cpu_total = 3.0;
    EXPECT_EQ(my_timer_cpu_usage(&timer), 1.0);
    timer.cpu_total = 0.5;
    EXPECT_DOUBLE_EQ(my_timer_cpu_usage(&timer), 0.5);
}

class OptionTest : public ::testing::Test {
  protected:
    // Runs even when a test fails, so a changed value does not leak into tests that read an option
    // without setting it first.
    void TearDown() override { engine_reset_options(); }
};

TEST_F(OptionTest, GettersConvertText) {
    // The two conversions are independent: "12abc" reads as 12 from its leading digits yet is
    // false, and "YES" is true yet reads as 0.
    struct {
        const char* value;
        int as_int;
        bool as_bool;
    } const cases[] = {
        {"12abc", 12, false}, {"abc", 0, false}, {"  -7", -7, false}, {"YES", 0, true},
        {"true", 0, true},    {"1", 1, true},    {"on", 0, false},    {"false", 0, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(option_set("Delta Margin", c.value));
        EXPECT_EQ(option_get_int("Delta Margin"), c.as_int) << c.value;
        EXPECT_EQ(option_get_bool("Delta Margin"), c.as_bool) << c.value;
    }
}

TEST_F(OptionTest, NumbersAreHeldWhereTheEngineStopsTakingThem) {
    // Setting an out-of-range number still succeeds; the limit shows in what the getter returns,
    // so "5000" for Hash reads back as 1024. The Move Overhead row also catches wrapping:
    // 99999999999 cut to 32 bits would be 1215752191, not the expected 2147483647.
    struct {
        const char* name;
        const char* value;
        int used;
    } const cases[] = {
        {"Quiescence Check Plies", "4096", 4096}, // far past the advice, used as it is
        {"Quiescence Check Plies", "99999999999", 10000},
        {"Futility Margin", "-99999999999", -100000},
        {"Delta Margin", "600", 600},
        {"NullMove Reduction", "-1000", -100},
        {"Material", "2147483647", 10000},
        {"Hash", "5000", 1024},
        {"Hash", "2", 2}, // the table then keeps its size
        {"MultiPV", "0", 1},
        {"Threads", "99", 16},
        {"UCI_Elo", "1000", 1350},
        {"Strength Level", "99999", 3500},
        {"Move Overhead", "99999999999", 2147483647},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(option_set(c.name, c.value));
        EXPECT_EQ(option_get_int(c.name), c.used) << c.name << " " << c.value;
    }
}

TEST_F(OptionTest, NamesIgnoreCaseAndUnknownNamesAreIgnored) {
    EXPECT_TRUE(option_set("multipv", "3"));
    EXPECT_EQ(option_get_int("MultiPV"), 3);
    EXPECT_FALSE(option_set("No Such Option", "1"));
    EXPECT_STREQ(option_get("NULLMOVE PRUNING"), "Always");
}

TEST_F(OptionTest, SetoptionTakesNamesAndValuesWithSpaces) {
    engine_command("setoption name nullmove pruning value Fail High");
    EXPECT_STREQ(option_get("NullMove Pruning"), "Fail High");
    engine_command("setoption name BookFile value my book.bin");
    EXPECT_STREQ(option_get("BookFile"), "my book.bin");
    // Without "value " nothing is stored.
    engine_command("setoption name MultiPV");
    // The expected 1 is the value in place before the command, so this relies on the teardown
    // undoing the 3 set by an earlier test.
    EXPECT_EQ(option_get_int("MultiPV"), 1);
    // The unlisted option is set like any other.
    engine_command("setoption name Vireo Exchange Bonus value 55");
    EXPECT_EQ(option_get_int("Vireo Exchange Bonus"), 55);
}

TEST(OptionDeathTest, UnknownNameFromTheEngineIsFatal) {
    // The call ends the process, so the macro runs it in a child and matches the pattern against
    // its stderr. Setting an unknown name merely returns false.
    EXPECT_EXIT(option_get_int("Nonexistent"), ::testing::ExitedWithCode(1),
                "option_get\\(\\): unknown option \"Nonexistent\"");
}
