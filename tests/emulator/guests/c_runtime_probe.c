/*
 * The C runtime's functions that an integrator's program is likely to
 * call beside the library, each used once with its edge cases, and what
 * they gave printed one to a line. Built for Windows it runs under the
 * emulator, built here it runs natively; the two outputs must be equal.
 *
 *   c_runtime_probe SCRATCH_FILE
 */

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Two comparisons instead of a subtraction, which would overflow for values as far apart as
   INT_MIN and 1. */
static int compareInts(const void* left, const void* right) {
    const int a = *(const int*)left, b = *(const int*)right;
    return (a > b) - (a < b);
}

/* The standard fixes only the sign of a strcmp or memcmp result, so its size may differ between
   runtimes; -1, 0 or 1 can be compared. */
static int sign(int value) { return (value > 0) - (value < 0); }

static void strings(void) {
    char text[64];
    char* end = NULL;
    strcpy(text, "take");
    strcat(text, ".wav");
    printf("strcpy+strcat %s\n", text);
    memset(text, 'x', sizeof text);
    /* Two letters and three zero bytes are written, so positions 2 and 4 print 0 while position 5
       keeps its 'x' and prints 120. */
    strncpy(text, "ab", 5);
    printf("strncpy pads %d %d %d\n", text[2], text[4], text[5]);
    printf("strcmp %d %d %d\n", sign(strcmp("a", "b")), sign(strcmp("b", "a")), strcmp("same", "same"));
    printf("strncmp %d %d\n", strncmp("take.wav", "take.mp3", 5), sign(strncmp("ab", "abc", 3)));
    printf("strchr %s %d\n", strchr("a.b.c", '.'), strchr("abc", 'z') == NULL);
    printf("strrchr %s %d\n", strrchr("a.b.c", '.'), (int)(strrchr("abc", '\0') - "abc"));
    printf("strstr %s %d\n", strstr("take.wav.mp3", ".mp3"), strstr("abc", "abd") == NULL);
    printf("strtol %ld", strtol("  -42xyz", &end, 10));
    printf(" rest %s", end);
    printf(" %ld %ld", strtol("0x1F", NULL, 16), strtol("0x1F", NULL, 0));
    printf(" %ld", strtol("077", NULL, 0));
    /* A successful strtol leaves errno alone, so it must be cleared first. The result is compared
       with LONG_MAX, not printed, since long has 32 bits on Windows and 64 on 64-bit Linux. */
    errno = 0;
    printf(" %d", strtol("999999999999999999999", NULL, 10) == LONG_MAX);
    printf(" %d\n", errno == ERANGE);
    printf("strtoul %lu %lu", strtoul("4294967295", NULL, 10), strtoul("ff", &end, 16));
    printf(" rest '%s'\n", end);
    printf("atoi %d %d %d\n", atoi("  17 apples"), atoi("-3"), atoi("none"));
    printf("memcmp %d %d\n", sign(memcmp("abc", "abd", 3)), memcmp("abc", "abd", 2));
    strcpy(text, "0123456789");
    /* Source and destination overlap, which memcpy does not allow; the text becomes 0101234789. */
    memmove(text + 2, text, 5);
    printf("memmove %s\n", text);
    printf("strerror %d\n", strerror(ENOENT) != NULL && strlen(strerror(ENOENT)) > 0);
}

static void memory(void) {
    int numbers[] = {5, -1, 3, 3, 0, 42, -7};
    const size_t count = sizeof numbers / sizeof numbers[0];
    size_t index;
    int* zeroed = (int*)calloc(4, sizeof *zeroed);
    char* grown = (char*)malloc(4);
    qsort(numbers, count, sizeof numbers[0], compareInts);
    printf("qsort");
    for (index = 0; index < count; ++index) printf(" %d", numbers[index]);
    printf("\n");
    printf("calloc %d %d %d %d\n", zeroed[0], zeroed[1], zeroed[2], zeroed[3]);
    memcpy(grown, "abc", 4);
    grown = (char*)realloc(grown, 64);
    strcat(grown, "defgh");
    printf("realloc %s\n", grown);
    free(grown);
    free(zeroed);
    printf("getenv %s %d\n", getenv("VORX_PROBE"), getenv("VORX_PROBE_UNSET") == NULL);
}

static void files(const char* scratch) {
    char line[16];
    /* Binary mode keeps Windows from storing a newline as two bytes, so the offsets agree: 11 + 7
       + 1 gives 19 at the first ftell. */
    FILE* file = fopen(scratch, "w+b");
    if (file == NULL) {
        printf("fopen failed\n");
        return;
    }
    fputs("first line\nsecond\n", file);
    fputc('Z', file);
    printf("ftell %ld\n", ftell(file));
    /* Going from writing to reading needs a reposition in between. Offset 6 holds the 'l' of
       "line". */
    printf("fseek %d", fseek(file, 6, SEEK_SET));
    printf(" fgetc %c", fgetc(file));
    printf(" ftell %ld", ftell(file));
    fseek(file, -1, SEEK_END);
    printf(" end %c", fgetc(file));
    printf(" eof %d\n", fgetc(file) == EOF);
    rewind(file);
    printf("fgets '%s'", fgets(line, sizeof line, file));
    /* Room for 5 means four characters and the terminator: "seco" here, then "nd" with its
       newline, then "Z", then NULL at the end of the file. */
    printf(" '%s'", fgets(line, 5, file));
    printf(" '%s'", fgets(line, sizeof line, file));
    printf(" '%s'", fgets(line, sizeof line, file));
    printf(" %d\n", fgets(line, sizeof line, file) == NULL);
    printf("fclose %d\n", fclose(file));
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    strings();
    memory();
    files(argv[1]);
    puts("puts ends with a newline");
    return 0;
}
