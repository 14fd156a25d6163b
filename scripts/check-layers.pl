#!/usr/bin/perl
# Checks the include graph of the sources: the core's subsystems (src/core/<subsystem>/) include each other
# without a circle, the core includes nothing of ui/ or app/, and ui/ includes nothing of app/.
# Usage: check-layers.pl [SRC_DIR]   (default: src beside this script). Exit 1, with each fault printed.
use strict;
use warnings;
use File::Basename qw(dirname);
use File::Find qw(find);

my $src = shift // dirname(__FILE__) . '/../src';
die "usage: $0 [SRC_DIR]\n" if @ARGV || !-d $src;

my %edge;    # $edge{from}{to} = "file:line" of the first include that makes it
my %subsystems;
my @faults;

sub ReadIncludes
{
    my ($path, $rel, $layer, $subsystem) = @_;
    open(my $fh, '<', $path) or die "cannot read $path: $!\n";
    while (my $line = <$fh>) {
        next unless $line =~ m{^\s*#\s*include\s*[<"]((?:core|ui|app)/[^">]+)[">]};
        my $target = $1;
        my $where = "$rel:$.";
        my ($to_layer, $to_subsystem) = $target =~ m{^(\w+)/([^/]+)/};
        $to_layer //= (split m{/}, $target)[0];
        if ($layer eq 'core' && $to_layer ne 'core') {
            push @faults, "core includes $to_layer: $where includes \"$target\"";
        } elsif ($layer eq 'ui' && $to_layer eq 'app') {
            push @faults, "ui includes app: $where includes \"$target\"";
        } elsif ($layer eq 'core' && defined $subsystem && defined $to_subsystem && $to_subsystem ne $subsystem) {
            $edge{$subsystem}{$to_subsystem} //= $where;
        }
    }
    close($fh);
}

find(
    {
        no_chdir => 1,
        wanted => sub {
            return unless -f $_ && /\.(?:h|hpp|cpp|cc)$/;
            (my $rel = $File::Find::name) =~ s{^\Q$src\E/?}{};
            my ($layer, $subsystem) = $rel =~ m{^(core|ui|app)(?:/([^/]+)/)?};
            return unless defined $layer;
            $subsystems{$subsystem} = 1 if $layer eq 'core' && defined $subsystem;
            ReadIncludes($_, $rel, $layer, $subsystem);
        },
    },
    $src);

# Circles: a depth-first walk; a subsystem met again while it is on the path closes one. Each circle is
# reported once, starting from its alphabetically first subsystem.
my %state;    # 1 on the path, 2 done
my %seen_circle;
my @path;

sub Walk
{
    my ($node) = @_;
    $state{$node} = 1;
    push @path, $node;
    for my $next (sort keys %{$edge{$node} // {}}) {
        if (($state{$next} // 0) == 1) {
            my @circle = @path[(grep { $path[$_] eq $next } 0 .. $#path)[0] .. $#path];
            my ($first) = sort @circle;
            my ($at) = grep { $circle[$_] eq $first } 0 .. $#circle;
            @circle = (@circle[$at .. $#circle], @circle[0 .. $at - 1]);
            my $key = join(' -> ', @circle);
            next if $seen_circle{$key}++;
            my @steps;
            for my $i (0 .. $#circle) {
                my ($a, $b) = ($circle[$i], $circle[($i + 1) % @circle]);
                push @steps, "  $a -> $b: $edge{$a}{$b}";
            }
            push @faults, "circle of core subsystems: $key -> $first\n" . join("\n", @steps);
        } elsif (!$state{$next}) {
            Walk($next);
        }
    }
    pop @path;
    $state{$node} = 2;
}

my %nodes = (%subsystems, map { $_ => 1 } keys %edge, map { keys %$_ } values %edge);
for my $node (sort keys %nodes) {
    Walk($node) unless $state{$node};
}

if (@faults) {
    print STDERR "$_\n" for sort @faults;
    exit 1;
}

# The layers from the bottom up: each subsystem after everything it includes.
my %placed;
my @order;
while (@order < keys %nodes) {
    for my $node (sort keys %nodes) {
        next if $placed{$node} || grep { !$placed{$_} } keys %{$edge{$node} // {}};
        $placed{$node} = 1;
        push @order, $node;
    }
}
print "core subsystems without circles, from the bottom up:\n";
for my $node (@order) {
    my @uses = sort keys %{$edge{$node} // {}};
    printf "  %-8s%s\n", $node, @uses ? ' -> ' . join(', ', @uses) : '';
}
exit 0;
