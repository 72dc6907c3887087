#!/usr/bin/env python3
"""Recoll indexes .msg files through msgview with the configuration shipped in
integrations/recoll/, and recollq finds each message by a word of its subject
or body."""

import base64
import re
import shutil
from pathlib import Path

import harness


class RecollIndex(harness.IndexLookups, harness.TempDirTest):
    def setUp(self):
        super().setUp()
        self.data = self.tmp / "messages"
        self.good, self.bad = harness.write_index_folder(self.data)
        self.corpus = harness.corpus_ansi_messages()
        self.corpus_copies = harness.copy_corpus_messages(self.data / "corpus")
        self.conf = self.tmp / "recoll"
        self.conf.mkdir()
        # The shipped files, as a person copies them into ~/.recoll.
        shipped = harness.setup().source_dir / "integrations" / "recoll"
        for name in ("mimemap", "mimeconf"):
            shutil.copyfile(shipped / name, self.conf / name)
        (self.conf / "recoll.conf").write_text(
            f"topdirs = {self.data}\nnoaspell = 1\nloglevel = 2\n")
        self.env = harness.tool_environment(self.tmp)
        self.env["RECOLL_CONFDIR"] = str(self.conf)
        self.diags = self.tmp / "diags.txt"
        self.indexing = harness.run(
            ["recollindex", "-c", str(self.conf), "-z", "--diagsfile", str(self.diags)],
            env=self.env)

    def query(self, word: str) -> set[Path]:
        result = harness.run(["recollq", "-c", str(self.conf), "-F", "url", "-n", "0", word],
                             env=self.env)
        # Two header lines, then one base64 field and a space per result.
        hits = set()
        for line in result.stdout.splitlines()[2:]:
            if line.strip():
                url = base64.b64decode(line.strip()).decode("utf-8")
                self.assertTrue(url.startswith("file://"), url)
                hits.add(Path(url[len("file://"):]))
        return hits

    def check_lookups(self, lookups):
        self.assertTrue(lookups)
        for lookup in lookups:
            # A capitalised term is not stem-expanded by Recoll: the word itself.
            with self.subTest(word=lookup.word, message=str(lookup.source)):
                self.assertEqual(self.query(lookup.word.capitalize()), lookup.expected,
                                 f"{lookup.word} ({lookup.where} of {lookup.source})")

    def test_unreadable_messages_are_reported_failed_and_the_rest_indexed(self):
        diagnostics = self.diags.read_text().splitlines()
        failed = {Path(line[len("Error "):].split(" | ")[0])
                  for line in diagnostics if line.startswith("Error ")}
        self.assertEqual(failed, set(self.bad), "\n".join(diagnostics))
        # msgview's own reasons reach Recoll's log.
        self.assertIn(f"{self.data / 'broken.msg'}: not a compound file", self.indexing.stderr)
        self.assertIn(f"{self.data / 'trash/noprops.msg'}: not an Outlook message",
                      self.indexing.stderr)
        listing = harness.run(["recollindex", "-c", str(self.conf), "--notindexed"]
                              + [str(p) for p in self.bad + self.good], env=self.env)
        self.assertEqual(sorted(listing.stdout.splitlines()),
                         sorted(f"ERROR {p}" for p in self.bad))
        # Every readable message is in the index (found by its own words in
        # the test above); none of the shell syntax in a name was run.
        self.assertFalse(list(self.tmp.rglob("pwned*")))

    def test_results_carry_the_subject_as_title(self):
        result = harness.run(["recollq", "-c", str(self.conf), "-F", "title url", "Zanzibar"],
                             env=self.env)
        rows = [line.split(" ") for line in result.stdout.splitlines()[2:] if line.strip()]
        self.assertEqual(len(rows), 1)
        title = base64.b64decode(rows[0][0]).decode("utf-8")
        self.assertEqual(title, "Zanzibar budget minutes")


class DocumentedRecipe(harness.TempDirTest):
    """docs/integrations.md's Recoll recipe, run as it stands by a person with
    msgview installed in ~/.local and messages in ~/mail."""

    def test_a_folder_is_indexed_and_a_message_found_by_a_subject_word(self):
        result, mail = self.run_documented_recipe(
            "tests/integrations/recoll_test.py", ["note.msg", "contact.msg"])
        self.assertTrue((self.tmp / ".recoll" / "xapiandb").is_dir())
        self.assertIn("\n1 results\n", result.stdout)
        self.assertEqual(re.findall(r"\[(file://[^\]]*)\]", result.stdout),
                         [f"file://{mail / 'note.msg'}"])
        self.assertIn(f"{mail / 'broken.msg'}: not a compound file", result.stderr)


if __name__ == "__main__":
    harness.main(["recollindex", "recollq", "gsf"])
