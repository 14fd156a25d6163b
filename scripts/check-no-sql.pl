#!/usr/bin/perl
# Fails when a C++ string literal under the given folders reads as SQL, naming each offending line: every
# statement lives in src/core/db, in the module of its table, and the windows, the command line and the
# other subsystems call its typed functions.
# Usage: perl scripts/check-no-sql.pl [--except DIR]... DIR...   (adjacent literals are read as one, as the
# compiler reads them)
use strict;
use warnings;
use File::Find;

# A column of a select list: a name, *, a %1 placeholder or a function call, with an optional alias.
my $column = qr/[\w.%*]+(?:\s*\((?:[^()]|\([^()]*\))*\))?(?:\s+as\s+\w+)?/i;
my @patterns = (
    qr/\bselect\s+(?:distinct\s+)?$column(?:\s*,\s*$column)*\s+from\b/i,
    qr/^\s*select\s+(?:$column(?:\s*,\s*$column)+\s*,?\s*|\d+|@@\w+)?$/i,    # a select list built up
    qr/\binsert\s+into\b/i,
    qr/\bupdate\s+\w+\s+set\b/i,
    qr/\bdelete\s+from\b/i,
    qr/\b(?:create|drop|alter)\s+(?:unique\s+|virtual\s+|temporary\s+)?(?:table|index|view|trigger)\b/i,
    qr/\bpragma\s+\w/i,
    qr/\bwhere\s+[\w.]+\s*(?:=|<>|<=|>=|<|>|\bin\b|\blike\b|\bis\b)/i,
    qr/\border\s+by\s+\w/i,
    qr/^\s*(?:begin(?:\s+(?:immediate|transaction|work))?|commit|rollback|vacuum|savepoint\s+\w+)\s*;?\s*$/i,
);

# The string literals of a C++ source with the line each starts on; adjacent ones are joined.
sub literals {
    my ($text) = @_;
    my @out;
    my $line = 1;
    my $pending;    # [line, text] of a literal that the next one may continue
    my $i = 0;
    my $n = length $text;
    while ($i < $n) {
        my $c = substr($text, $i, 1);
        if ($c eq "\n") {
            $line++;
            $i++;
            next;
        }
        if (substr($text, $i, 2) eq '//') {
            my $end = index($text, "\n", $i);
            $i = $end < 0 ? $n : $end;
            next;
        }
        if (substr($text, $i, 2) eq '/*') {
            my $end = index($text, '*/', $i + 2);
            $end = $end < 0 ? $n : $end + 2;
            $line += () = substr($text, $i, $end - $i) =~ /\n/g;
            $i = $end;
            next;
        }
        if ($c eq "'") {    # a character literal (or a digit separator)
            if (substr($text, $i) =~ /^'(?:\\.|[^'\\\n])*'/) {
                $i += length $&;
            } else {
                $i++;
            }
            next;
        }
        if (substr($text, $i) =~ /^(?:u8|u|U|L)?R"([^(\s]*)\(/ && ($i == 0 || substr($text, $i - 1, 1) !~ /\w/)) {
            my $delim = $1;
            my $start = $i + length $&;
            my $end = index($text, ")$delim\"", $start);
            $end = $n if $end < 0;
            my $body = substr($text, $start, $end - $start);
            push_literal(\@out, \$pending, $line, $body);
            $line += () = $body =~ /\n/g;
            $i = $end + length($delim) + 2;
            next;
        }
        if ($c eq '"') {
            if (substr($text, $i) =~ /^"((?:\\.|[^"\\\n])*)"/) {
                push_literal(\@out, \$pending, $line, $1);
                $i += length $&;
                next;
            }
            $i++;
            next;
        }
        if ($c =~ /\s/ || (defined $pending && $c =~ /[uUL8]/ && substr($text, $i) =~ /^(?:u8|u|U|L)"/)) {
            $i++;
            next;
        }
        if (defined $pending && substr($text, $i) =~ /^_s\b|^_L1\b/) {    # a literal's suffix
            $i += length $&;
            next;
        }
        if (defined $pending) {
            push @out, $pending;
            undef $pending;
        }
        $i++;
    }
    push @out, $pending if defined $pending;
    return @out;
}

sub push_literal {
    my ($out, $pending, $line, $body) = @_;
    if (defined $$pending) {
        $$pending->[1] .= $body;
    } else {
        $$pending = [$line, $body];
    }
}

my (@dirs, @except);
while (@ARGV) {
    my $arg = shift @ARGV;
    if ($arg eq '--except') {
        my $dir = shift @ARGV;
        die "--except needs a folder\n" unless defined $dir;
        $dir =~ s{/+$}{};
        push @except, $dir;
    } else {
        push @dirs, $arg;
    }
}
die "usage: check-no-sql.pl [--except DIR]... DIR...\n" unless @dirs;
my @found;
find(
    {
        no_chdir => 1,
        wanted   => sub {
            for my $skip (@except) {
                if ($_ eq $skip || index($_, "$skip/") == 0) {
                    $File::Find::prune = 1;
                    return;
                }
            }
            return unless -f $_ && /\.(?:cpp|h|hpp|cc)$/;
            my $file = $_;
            open my $fh, '<', $file or die "$file: $!\n";
            local $/;
            my $text = <$fh>;
            close $fh;
            for my $lit (literals($text)) {
                my ($line, $body) = @$lit;
                for my $re (@patterns) {
                    if ($body =~ $re) {
                        push @found, [$file, $line, "$file:$line: \"$body\""];
                        last;
                    }
                }
            }
        },
    },
    @dirs
);
if (@found) {
    print STDERR "SQL text found where only the core's table functions may be used (put the statement into "
      . "src/core/db and call it):\n";
    print STDERR "$_->[2]\n" for sort { $a->[0] cmp $b->[0] || $a->[1] <=> $b->[1] } @found;
    exit 1;
}
print "No SQL text in @dirs" . (@except ? " (but @except)" : "") . "\n";
exit 0;
