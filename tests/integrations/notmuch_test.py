"""notmuch indexes a Maildir that `msgview -f eml -o MAILDIR` wrote from the
eml fixtures (tests/eml/fixtures.py) and the corpus, and its searches by
from:, to:, subject:, date:, attachment: and a body word find exactly the
messages that hold them. notmuch runs with a private configuration and
database under a temporary folder (NOTMUCH_CONFIG)."""

import email
import email.policy
import os
import subprocess
import sys
from pathlib import Path

import harness

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "eml"))
import fixtures  # noqa: E402


class NotmuchTest(harness.TempDirTest):
    def setUp(self):
        super().setUp()
        self.maildir = self.tmp / "Mail"
        for sub in ("cur", "new", "tmp"):
            (self.maildir / sub).mkdir(parents=True)
        config = self.tmp / "notmuch-config"
        config.write_text(f"[database]\npath={self.maildir}\n[new]\ntags=inbox;\n"
                          "[user]\nname=Test\nprimary_email=test@example.invalid\n"
                          "[search]\nexclude_tags=\n[maildir]\nsynchronize_flags=false\n")
        self.env = harness.tool_environment(self.tmp)
        self.env["NOTMUCH_CONFIG"] = str(config)

    def write(self, paths: list[Path]) -> list[str]:
        """Writes the messages into the Maildir; the names they got in new/."""
        before = set(os.listdir(self.maildir / "new"))
        harness.run([str(harness.setup().msgview), "-f", "eml", "-q", "-o",
                     str(self.maildir), *map(str, paths)])
        self.assertEqual(os.listdir(self.maildir / "tmp"), [])
        return sorted(set(os.listdir(self.maildir / "new")) - before)

    def search(self, query: str) -> set[str]:
        result = harness.run(["notmuch", "search", "--output=files", query], env=self.env)
        return {Path(line).name for line in result.stdout.splitlines() if line}

    def test_searches_find_exactly_the_messages_that_hold_them(self):
        source = self.tmp / "in"
        paths = fixtures.write_fixtures(harness.setup().msgfixture, source)
        names = {}
        for fixture, path in zip(fixtures.FIXTURES, paths):
            written = self.write([path])
            self.assertEqual(len(written), 1, fixture.name)
            names[fixture.name] = written[0]
        corpus = fixtures.corpus_messages(harness.setup().corpus)
        corpus_names = self.write(corpus) if corpus else []
        self.assertEqual(len(corpus_names), len(corpus))
        # Maildir names: TIME.PID_COUNTER.HOST.
        for name in list(names.values()) + corpus_names:
            self.assertRegex(name, r"^\d+\.\d+_\d+\.[^/:]+$")

        harness.run(["notmuch", "new", "--quiet"], env=self.env)
        everything = self.search("*")
        self.assertEqual(everything, set(names.values()) | set(corpus_names))

        prefixes = {"subject": "subject:", "body": "", "from": "from:", "to": "to:",
                    "attachment": "attachment:"}
        for fixture in fixtures.FIXTURES:
            for word, where in fixture.words.items():
                query = prefixes[where] + word
                with self.subTest(query=query):
                    self.assertEqual(self.search(query), {names[fixture.name]})
        # A subject word is not a from: or to: term.
        self.assertEqual(self.search("from:pangolin"), set())
        self.assertEqual(self.search("attachment:scan.pdf"), {names["attachments.msg"]})
        self.assertEqual(self.search("attachment:agenda.ics"), {names["html.msg"]})
        # The inline image of the HTML body is part of the page, not an
        # attachment.
        self.assertEqual(self.search("attachment:logo.png"), set())
        # So is the picture an RTF body's HTML shows; its unshown neighbour
        # with a content id is an attachment.
        self.assertEqual(self.search("attachment:badge.png"), set())
        # The embedded messages' words belong to the message that holds them.
        self.assertEqual(self.search("deepest"), {names["forward.msg"]})

        # date: the day each fixture was sent (one day apart from 2023-11-01).
        dated = {"plain.msg": "2023-11-01", "unicode.msg": "2023-11-02",
                 "attachments.msg": "2023-11-03", "html.msg": "2023-11-04",
                 "reply.msg": "2023-11-05", "forward.msg": "2023-11-06"}
        corpus_dates = {}
        for name in corpus_names:
            parsed = email.message_from_bytes((self.maildir / "new" / name).read_bytes(),
                                              policy=email.policy.default)
            if parsed["date"] is not None:
                corpus_dates[name] = parsed["date"].datetime.strftime("%Y-%m-%d")
        for fixture, day in dated.items():
            with self.subTest(date=day):
                want = {names[fixture]} | {n for n, d in corpus_dates.items() if d == day}
                self.assertEqual(self.search(f"date:{day}"), want)


if __name__ == "__main__":
    harness.main(["notmuch"])
