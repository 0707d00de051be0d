# The statistics of scripts/bench: reads the figures it records, one per
# line, fields separated by tabs, and prints the table in Markdown. Rows come
# in the order of their declarations; every figure shown is a median, and
# a timing row gives the middle half of its runs' ratios beside its own.
#
#   timing ID MEASURED BESIDE OP TARGET SHOW
#       a row of alternating timed runs of two commands, a and b. The wall
#       ratio a/b of each run is taken, and its median judged against
#       TARGET with OP ("<=", or "-" for none). SHOW is "ratio", or
#       "speedup N" when a is one thread and b N threads of the same job.
#   run ID A_WALL A_CPU B_WALL B_CPU
#       one round of a timing row: seconds of wall and processor time.
#   memory ID MEASURED BESIDE LIMIT
#       a row of peak resident sets: the gap between the medians of a and b
#       is judged against LIMIT KiB.
#   rss ID A_KIB B_KIB
#       one sample of each side of a memory row.
#   count ID MEASURED BESIDE A B UNIT OP TARGET
#       two single figures (instruction counts, nanoseconds) and their ratio.
#   check ID MEASURED BESIDE SHOWN EXPECTED_SHOWN GOT EXPECTED
#       met when GOT is EXPECTED; EXPECTED "-" shows GOT as the verdict.
#
#   awk -F '\t' -v smoke=0|1 -f bench/table.awk FIGURES

# The numbers of a space-separated list into values[1..count], ascending;
# returns the count.
function sort_list(list, values,    count, i, j, value) {
    count = split(list, values, " ")
    for (i = 2; i <= count; i++) {
        value = values[i] + 0
        for (j = i - 1; j >= 1 && values[j] + 0 > value; j--) values[j + 1] = values[j]
        values[j + 1] = value
    }
    return count
}

function sorted_median(list,    values, count) {
    count = sort_list(list, values)
    if (count == 0) return ""
    if (count % 2) return values[(count + 1) / 2] + 0
    return (values[count / 2] + values[count / 2 + 1]) / 2
}

# The middle half of a list: its lower and upper quartiles (nearest rank),
# the spread beside a median.
function middle_half(list,    values, count, low, high) {
    count = sort_list(list, values)
    if (count == 0) return ""
    low = int((count + 3) / 4)
    high = count + 1 - low
    return sprintf("%.3f to %.3f", values[low], values[high])
}

function verdict(value, op, target) {
    if (op == "-" || op == "") return "reported"
    if (smoke) return "(smoke)"
    if (op == "<=") return value <= target + 0 ? "met" : "NOT met"
    return value >= target + 0 ? "met" : "NOT met"
}

function judged(shown, op, target) {
    return (op == "-" || op == "") ? shown : shown " (" op " " target ")"
}

function declare(id, kind_of) {
    order[++rows] = id
    kind[id] = kind_of
    measured[id] = $3
    beside[id] = $4
}

BEGIN { FS = "\t" }
$1 == "timing" { declare($2, "timing"); op[$2] = $5; target[$2] = $6; show[$2] = $7; next }
$1 == "run" {
    a_walls[$2] = a_walls[$2] " " $3
    b_walls[$2] = b_walls[$2] " " $5
    wall_ratios[$2] = wall_ratios[$2] " " ($3 / $5)
    cpu_ratios[$2] = cpu_ratios[$2] " " ($6 > 0 ? $4 / $6 : 0)
    next
}
$1 == "memory" { declare($2, "memory"); op[$2] = "<="; target[$2] = $5; next }
$1 == "rss" { a_values[$2] = a_values[$2] " " $3; b_values[$2] = b_values[$2] " " $4; next }
$1 == "count" {
    declare($2, "count")
    a_one[$2] = $5; b_one[$2] = $6; unit[$2] = $7; op[$2] = $8; target[$2] = $9
    next
}
$1 == "check" {
    declare($2, "check")
    a_one[$2] = $5; b_one[$2] = $6; got[$2] = $7; expected[$2] = $8
    next
}

END {
    print "| | measured | beside | medians | median ratio (target), middle half of the runs | median CPU ratio | verdict |"
    print "| --- | --- | --- | --- | --- | --- | --- |"
    for (r = 1; r <= rows; r++) {
        id = order[r]
        if (kind[id] == "timing") {
            ratio = sorted_median(wall_ratios[id])
            figures = sprintf("%.3f s / %.3f s", sorted_median(a_walls[id]), sorted_median(b_walls[id]))
            cpu = sprintf("%.3f", sorted_median(cpu_ratios[id]))
            if (show[id] ~ /^speedup /) {
                threads = substr(show[id], 9) + 0
                shown = sprintf("speed-up %.2f on %d threads, %.2f per thread", ratio, threads, ratio / threads)
            } else {
                shown = judged(sprintf("%.3f", ratio), op[id], target[id])
            }
            if (split(wall_ratios[id], unused, " ") > 1) shown = shown ", middle half " middle_half(wall_ratios[id])
            judgement = verdict(ratio, op[id], target[id])
        } else if (kind[id] == "memory") {
            a = sorted_median(a_values[id]); b = sorted_median(b_values[id])
            gap = a - b
            figures = sprintf("%d KiB / %d KiB", a, b)
            shown = judged(sprintf("gap %d KiB", gap), op[id], target[id])
            cpu = "-"
            judgement = verdict(gap, op[id], target[id])
        } else if (kind[id] == "count") {
            suffix = unit[id] == "-" ? "" : " " unit[id]
            figures = sprintf("%s%s / %s%s", a_one[id], suffix, b_one[id], suffix)
            ratio = b_one[id] > 0 ? a_one[id] / b_one[id] : 0
            shown = judged(sprintf("%.3f", ratio), op[id], target[id])
            cpu = "-"
            judgement = verdict(ratio, op[id], target[id])
        } else {
            figures = a_one[id]
            shown = b_one[id]
            cpu = "-"
            judgement = expected[id] == "-" ? got[id] : got[id] == expected[id] ? "met" : "NOT met"
        }
        printf "| %s | %s | %s | %s | %s | %s | %s |\n", id, measured[id], beside[id], figures, shown, cpu, judgement
    }
}
