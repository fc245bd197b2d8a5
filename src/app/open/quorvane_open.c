/* The desktop entry's command. The system shows a process's arguments to
 * every local user, so a link (a password-reset link holds its token) must
 * leave them before anything else runs: this program has no dynamic loader,
 * no C library and no constructors, and the first thing it does is copy the
 * link out of its arguments and overwrite their bytes. It then starts the
 * application beside it (the launcher of a copy that updates itself, else
 * the client) with the other arguments and "--link-fd=N": the link waits in
 * a pipe whose reading end the application inherits as descriptor N, never
 * in an argument or the environment. Linux on x86-64 only. */

#include "core/link_bound.h"

enum {
    sysWrite = 1,
    sysClose = 3,
    sysAccess = 21,
    sysExecve = 59,
    sysExit = 60,
    sysReadlink = 89,
    sysPipe2 = 293,
    executable = 1,
    pathSize = 4096,
    linkSize = linkByteBound,
};

__asm__(".text\n"
        ".global _start\n"
        "_start:\n"
        "  xor %rbp, %rbp\n"
        "  mov %rsp, %rdi\n"
        "  and $-16, %rsp\n"
        "  call start\n"
        "  hlt\n");

static long syscall3(long number, long first, long second, long third)
{
    long result;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(number), "D"(first), "S"(second), "d"(third)
                     : "rcx", "r11", "memory");
    return result;
}

static unsigned long length(const char *text)
{
    unsigned long size = 0;
    while (text[size])
        ++size;
    return size;
}

static int startsWith(const char *text, const char *prefix)
{
    while (*prefix)
        if (*text++ != *prefix++)
            return 0;
    return 1;
}

static int equals(const char *text, const char *other)
{
    return startsWith(text, other) && text[length(other)] == 0;
}

static char link[linkSize];
static unsigned long linkLength;

/* Moves the argument into `link` (a longer one is dropped) and leaves
 * zeros where its bytes were. */
static void takeLink(char *argument, unsigned long skipped)
{
    const unsigned long size = length(argument);
    linkLength = size - skipped <= linkSize ? size - skipped : 0;
    for (unsigned long index = 0; index < size; ++index) {
        if (linkLength && index >= skipped)
            link[index - skipped] = argument[index];
        argument[index] = 0;
    }
}

/* The link arguments of the application: "--open <route>", "--open=<route>"
 * and "quorvane:..."; returns how many arguments are left, moved up. */
static int eraseLinks(int count, char **arguments)
{
    int kept = 1;
    for (int index = 1; index < count; ++index) {
        char *argument = arguments[index];
        if (equals(argument, "--open")) {
            takeLink(argument, 0);
            linkLength = 0;
            if (index + 1 < count)
                takeLink(arguments[++index], 0);
        } else if (startsWith(argument, "--open=")) {
            takeLink(argument, 7);
        } else if (startsWith(argument, "quorvane:")) {
            takeLink(argument, 0);
        } else {
            arguments[kept++] = argument;
        }
    }
    return kept;
}

static void fail(const char *message)
{
    syscall3(sysWrite, 2, (long)message, (long)length(message));
    syscall3(sysExit, 127, 0, 0);
}

static char program[pathSize + 32];

/* The application beside this program's own file. */
static void findProgram(void)
{
    const long size = syscall3(sysReadlink, (long)"/proc/self/exe", (long)program, pathSize);
    if (size <= 0 || size >= pathSize)
        fail("quorvane-open: cannot find its own folder\n");
    long end = size;
    while (end > 0 && program[end - 1] != '/')
        --end;
    const char *names[] = {"quorvane-launcher", "quorvane"};
    for (int which = 0; which < 2; ++which) {
        unsigned long index = 0;
        for (; names[which][index]; ++index)
            program[end + index] = names[which][index];
        program[end + index] = 0;
        if (syscall3(sysAccess, (long)program, executable, 0) == 0)
            return;
    }
}

static char descriptorArgument[32] = "--link-fd=";

/* The link in a pipe that the started program inherits; the argument that
 * names its reading end. */
static char *pipeLink(void)
{
    int ends[2];
    if (syscall3(sysPipe2, (long)ends, 0, 0) != 0)
        fail("quorvane-open: cannot hand the link on\n");
    /* Far below a pipe's capacity, so the write never waits for a reader. */
    if (syscall3(sysWrite, ends[1], (long)link, (long)linkLength) != (long)linkLength)
        fail("quorvane-open: cannot hand the link on\n");
    syscall3(sysClose, ends[1], 0, 0);
    for (unsigned long index = 0; index < linkLength; ++index)
        link[index] = 0;
    char digits[12];
    int count = 0;
    for (int value = ends[0]; value || !count; value /= 10)
        digits[count++] = (char)('0' + value % 10);
    char *end = descriptorArgument + length(descriptorArgument);
    while (count)
        *end++ = digits[--count];
    return descriptorArgument;
}

__attribute__((used, noreturn)) void start(long *stack)
{
    int count = (int)stack[0];
    char **arguments = (char **)(stack + 1);
    char **environment = arguments + count + 1;
    count = eraseLinks(count, arguments);
    findProgram();
    char *next[count + 2];
    int used = 0;
    next[used++] = program;
    for (int index = 1; index < count; ++index)
        next[used++] = arguments[index];
    if (linkLength)
        next[used++] = pipeLink();
    next[used] = 0;
    syscall3(sysExecve, (long)program, (long)next, (long)environment);
    fail("quorvane-open: cannot start quorvane\n");
    __builtin_unreachable();
}
