#!/usr/bin/env python3
"""Xapian's omindex indexes .msg files through msgview with the external
filter shipped in integrations/omindex/, and quest finds each message by a
word of its subject or body."""

import re
from pathlib import Path
from urllib.parse import unquote

import harness


class OmindexIndex(harness.IndexLookups, harness.TempDirTest):
    def setUp(self):
        super().setUp()
        self.data = self.tmp / "messages"
        self.good, self.bad = harness.write_index_folder(self.data)
        self.corpus = harness.corpus_ansi_messages()
        self.corpus_copies = harness.copy_corpus_messages(self.data / "corpus")
        self.db = self.tmp / "db"
        self.env = harness.tool_environment(self.tmp)
        filters = harness.setup().source_dir / "integrations" / "omindex" / "msgview.filters"
        # Run from the temporary folder, so that a file name's shell syntax,
        # if it ever ran, would leave its mark there.
        self.indexing = harness.run(
            ["omindex", "--db", str(self.db), "--url", "/", f"--read-filters={filters}",
             str(self.data)], env=self.env, cwd=self.tmp)

    def query(self, word: str) -> set[Path]:
        result = harness.run(["quest", "-d", str(self.db), "-s", "none", "-m", "1000", word],
                             env=self.env)
        return {self.data / unquote(url).lstrip("/")
                for url in re.findall(r"^url=(.*)$", result.stdout, re.MULTILINE)}

    def check_lookups(self, lookups):
        self.assertTrue(lookups)
        for lookup in lookups:
            with self.subTest(word=lookup.word, message=str(lookup.source)):
                self.assertEqual(self.query(lookup.word), lookup.expected,
                                 f"{lookup.word} ({lookup.where} of {lookup.source})")

    def test_unreadable_messages_are_reported_failed_and_the_rest_indexed(self):
        report = self.indexing.stdout + self.indexing.stderr
        failed = {self.data / name
                  for name in re.findall(r"^(.*): Skipping - .* failed$", report, re.MULTILINE)}
        # omindex names a file by its path below the indexed folder.
        self.assertEqual(failed, set(self.bad), report)
        self.assertIn(f"{self.data / 'broken.msg'}: not a compound file", self.indexing.stderr)
        self.assertIn(f"{self.data / 'trash/noprops.msg'}: not an Outlook message",
                      self.indexing.stderr)
        # One document per readable message, none for the failed ones.
        every = harness.run(["quest", "-d", str(self.db), "-m", "1000", "-b", "type:T",
                             "type:application/vnd.ms-outlook"], env=self.env)
        urls = re.findall(r"^url=(.*)$", every.stdout, re.MULTILINE)
        self.assertEqual(sorted(self.data / unquote(u).lstrip("/") for u in urls),
                         sorted(self.good + self.corpus_copies))
        self.assertFalse(list(self.tmp.rglob("pwned*")))

    def test_documents_carry_the_subject_as_caption(self):
        result = harness.run(["quest", "-d", str(self.db), "-s", "none", "Kilimanjaro"],
                             env=self.env)
        self.assertEqual(re.findall(r"^caption=(.*)$", result.stdout, re.MULTILINE),
                         ["Offsite near Kilimanjaro"])
        self.assertEqual(re.findall(r"^type=(.*)$", result.stdout, re.MULTILINE),
                         ["application/vnd.ms-outlook"])


class DocumentedRecipe(harness.TempDirTest):
    """docs/integrations.md's omindex recipe, run as it stands by a person
    with msgview installed in ~/.local and messages in ~/mail."""

    def test_a_folder_is_indexed_and_a_message_found_by_a_subject_word(self):
        result, mail = self.run_documented_recipe(
            "tests/integrations/omindex_test.py", ["note.msg", "appointment.msg"])
        self.assertEqual(re.findall(r"^url=(.*)$", result.stdout, re.MULTILINE), ["/note.msg"])
        self.assertIn('broken.msg: Skipping - "msgview', result.stdout + result.stderr)
        self.assertIn(f"{mail / 'broken.msg'}: not a compound file", result.stderr)


if __name__ == "__main__":
    harness.main(["omindex", "quest", "gsf"])
