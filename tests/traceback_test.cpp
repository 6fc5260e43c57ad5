// The verbose dump's register groups, from a saved context made up here: the same layout for the
// registers of either machine, four to a line, every name followed by a blank.
#include <string>

#include <gtest/gtest.h>

#include "runtime/exception_info.h"
#include "runtime/traceback.h"

namespace omnidir {
namespace {

using platform::register_group;

// Fills a fresh exception_info, whose register count must start at zero, and keeps the dump only
// up to the traceback heading. If that heading is absent, find gives npos and substr returns the
// whole text without throwing.
std::string register_dump(std::initializer_list<platform::saved_register> registers) {
    exception_info info;
    info.code = 0xC0000005;
    info.pc = 0x1234;
    // The count is both the next free index and the length, so a list must fit the context's
    // array.
    for (const auto& r : registers)
        info.context.registers[info.context.count++] = r;
    std::string out;
    for_stack_trace(out, true, false, &info);
    return out.substr(0, out.find("Traceback symbolic"));
}

TEST(VerboseDump, RegistersOfEitherMachineKeepABlankBeforeTheirValues) {
    // Values take at least eight hex digits and widen when needed: 0x246 gives 00000246, while
    // 0x5500001234 keeps its ten. Names are padded to five columns before the blank, so the six
    // letters of PSTATE push its value one column right. A fifth register in a group, here LR,
    // starts a new line, and a group without registers gets no heading.
    const struct {
        const char* machine;
        // The arrays behind these lists live as long as cases, which is initialised in place;
        // copying a list elsewhere does not extend them.
        std::initializer_list<platform::saved_register> registers;
        const char* groups;
    } cases[] = {
        {"x86-64",
         {{register_group::control, "RIP", 0x401000},
          {register_group::control, "EFL", 0x246},
          {register_group::segment, "CS", 0x33},
          {register_group::floating, "MXCSR", 0x1F80}},
         "Control Registers:\n  RIP   00401000  EFL   00000246\n\n"
         "Segment Registers:\n  CS    00000033\n\n"
         "Floating Point Registers:\n  MXCSR 00001F80\n\n"},
        {"aarch64",
         {{register_group::control, "PC", 0x5500001234},
          {register_group::control, "SP", 0x7FF0},
          {register_group::control, "PSTATE", 0x80000000},
          {register_group::integer, "X0", 1},
          {register_group::integer, "X1", 2},
          {register_group::integer, "X2", 3},
          {register_group::integer, "X3", 4},
          {register_group::integer, "LR", 0x5500001000},
          {register_group::floating, "FPSR", 0x10},
          {register_group::floating, "FPCR", 0}},
         "Control Registers:\n  PC    5500001234  SP    00007FF0  PSTATE 80000000\n\n"
         "Integer Registers:\n  X0    00000001  X1    00000002  X2    00000003  X3    00000004\n"
         "  LR    5500001000\n\n"
         "Floating Point Registers:\n  FPSR  00000010  FPCR  00000000\n\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(register_dump(c.registers),
                  std::string("\nHex Dump Of Exception Record Context Information:\n\n"
                              "Exception code:     C0000005\n"
                              "Exception address:  00001234\n\n") +
                      c.groups)
            << c.machine;
    }
}

} // namespace
} // namespace omnidir
