# Converts every message REPEAT times with Email::Outlook::Message (the
# library behind msgconvert) to MIME text, and prints the time per message in
# microseconds.
#   perl msgconvert.pl REPEAT FILE...
use strict;
use warnings;
use Email::Outlook::Message;
use Time::HiRes qw(time);

my ($repeat, @files) = @ARGV;
my ($messages, $failures) = (0, 0);
my $start = time;
for (1 .. $repeat) {
  for my $file (@files) {
    local $SIG{__WARN__} = sub {};
    eval { Email::Outlook::Message->new($file)->to_email_mime->as_string; 1 } or ++$failures;
    ++$messages;
  }
}
my $micros = (time - $start) * 1e6;
printf "msgconvert %.1f us/message (%d messages, %d failed)\n", $micros / $messages, $messages, $failures;
