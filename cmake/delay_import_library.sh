#!/usr/bin/env bash
# delay_import_library.sh <assembler> <archiver> <nm> <import library> <DLL name> <output>
# Makes a delay-import library of the functions that the import library names: each function's
# import slot first points at a small loader, which has ResolveDelayImport (platform/
# system_library.cpp) load the library from the system folder and look the function up, stores
# the function in the slot and jumps to it; later calls go straight through the slot. Code that
# calls the functions compiles as against the import library, through the same "__imp__" slots,
# and as in an import library each function is a member of its own, so that the linker takes
# only the functions the program calls, from the first library on its command line that has them.
set -eu
as=$1 ar=$2 nm=$3 library=$4 dll=$5 output=$6
work=$output.members
rm -rf "$work" "$output"
mkdir -p "$work"
tag=$(basename "$output" .a | tr -c 'A-Za-z0-9\n' '_')

# The library's name, its module once loaded, and the loader that its functions share. The loader
# keeps the registers a function may take arguments in (fastcall), calls
# ResolveDelayImport(library name, module slot, import slot, function name) and jumps to the
# function it returns, with the caller's stack as it was.
cat >"$work/loader.s" <<ASSEMBLY
	.section .rdata,"dr"
L_dll:	.asciz "$dll"
	.data
	.p2align 2
L_module:	.long 0
	.text
	.globl __delay_load_$tag
__delay_load_$tag:
	pushl %ecx
	pushl %edx
	pushl 12(%esp)
	pushl 12(%esp)
	pushl \$L_module
	pushl \$L_dll
	call _ResolveDelayImport
	addl \$16, %esp
	popl %edx
	popl %ecx
	addl \$8, %esp
	jmp *%eax
ASSEMBLY

# Functions only: an import symbol with a code thunk beside it ("__imp__Name@8" and "_Name@8").
"$nm" "$library" | awk '
  $2 == "I" && substr($3, 1, 7) == "__imp__" { imports[substr($3, 8)] = 1 }
  $2 == "T" && substr($3, 1, 1) == "_" { thunks[substr($3, 2)] = 1 }
  END { for (name in imports) if (name in thunks) print name }' | LC_ALL=C sort |
awk -v work="$work" -v tag="$tag" '{
    symbol = $0
    name = symbol
    sub(/@[0-9]+$/, "", name)
    file = work "/f" NR ".s"
    print "\t.section .rdata,\"dr\"" > file
    print "L_name:\t.asciz \"" name "\"" > file
    print "\t.data" > file
    print "\t.p2align 2" > file
    print "\t.globl __imp__" symbol > file
    print "__imp__" symbol ":\t.long L_first" > file
    print "\t.text" > file
    print "\t.globl _" symbol > file
    print "_" symbol ":\tjmp *__imp__" symbol > file
    print "L_first:" > file
    print "\tpushl $L_name" > file
    print "\tpushl $__imp__" symbol > file
    print "\tjmp __delay_load_" tag > file
    close(file)
  }'
(cd "$work" && ls | xargs -P 8 -n 64 sh -c 'for f; do "$0" --32 -o "${f%.s}.o" "$f" || exit 255; done' "$as")
(cd "$work" && ls | grep '\.o$' | xargs "$ar" rcs "$output")
rm -rf "$work"
