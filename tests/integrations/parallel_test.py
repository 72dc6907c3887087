#!/usr/bin/env python3
"""GNU parallel spreads a conversion over jobs of 50 messages, as the README's
recipe does; the result must be the JSON Lines of one msgview over the same
folder, and the exit status must report the files that failed."""

import json
import re

import harness

RECIPE_OUTPUT = "all.jsonl"
KINDS = [
    ("IPM.Note", "string 0E04001E Ann Smith; Bob Jones\nint 00170003 2\n"),
    ("IPM.Appointment", "entry 80000003 0 0xFFFFFFFF\nstring 8208001E Room {n}\n"),
    ("IPM.Contact", "string 3A16001E Company {n}\nstring 3A08001E +1 555 {n:04}\n"),
]
MESSAGES = 130  # three jobs of 50 at most
BAD = ["batch 017 broken.msg", "sub/batch 101 noprops.msg"]


class ParallelRecipe(harness.TempDirTest):
    def setUp(self):
        super().setUp()
        self.env = harness.tool_environment(self.tmp)
        # parallel asks for a citation once per user; this user has seen it.
        (self.tmp / ".parallel").mkdir()
        (self.tmp / ".parallel" / "will-cite").touch()
        self.data = self.tmp / "batch"
        for n in range(MESSAGES):
            kind, extra = KINDS[n % len(KINDS)]
            folder = self.data / ("sub" if n % 2 else "") / (f"d{n % 7}" if n % 5 == 0 else "")
            # Every seventh file is named in upper case, which msgview's walk
            # of a folder takes as well.
            suffix = ".MSG" if n % 7 == 3 else ".msg"
            harness.write_message(folder / f"batch {n:03}{suffix}", f"""class {kind}
string 0037001E Message {n} of the batch
{extra.format(n=n)}string 1000001E <<END
Line one of message {n}.
Line two.
END
""")
        (self.data / BAD[0]).write_bytes(b"not a compound file\n")
        harness.write_message(self.data / BAD[1], "class IPM.Note\nproperties none\n")

    def recipe(self, folder):
        """docs/integrations.md's recipe for folder; its standard output is
        what it writes to all.jsonl."""
        recipe = harness.documented_block(harness.setup().source_dir / "docs" / "integrations.md",
                                          "tests/integrations/parallel_test.py").strip()
        self.assertEqual(recipe, "find DIR -iname '*.msg' | parallel --pipe -N 50 msgview "
                                 f"--files-from - -f json > {RECIPE_OUTPUT}")
        output = self.tmp / RECIPE_OUTPUT
        output.unlink(missing_ok=True)
        result = harness.run(["bash", "-c", recipe.replace("DIR", folder)], check=False,
                             env=self.env, cwd=self.tmp, timeout=300)
        result.stdout = output.read_text()
        return result

    def single(self, folder):
        return harness.run(["msgview", "-f", "json", folder], check=False, env=self.env,
                           cwd=self.tmp)

    def test_recipe_gives_the_same_json_lines_as_one_msgview(self):
        spread, whole = self.recipe("batch"), self.single("batch")
        self.assertNotIn("cite", spread.stderr.lower(), "parallel asked for a citation")
        lines = sorted(spread.stdout.splitlines())
        self.assertEqual(lines, sorted(whole.stdout.splitlines()))
        # Every good message once, each a complete object; each bad one once,
        # as its error line.
        records = [json.loads(line) for line in lines]
        errors = {r["file"]: r["error"] for r in records if "error" in r}
        self.assertEqual(errors, {f"batch/{BAD[0]}": "not a compound file",
                                  f"batch/{BAD[1]}": "not an Outlook message (no property stream)"})
        records = [r for r in records if "error" not in r]
        files = sorted(r["file"] for r in records)
        self.assertEqual(len(files), MESSAGES)
        self.assertTrue(any(f.endswith(".MSG") for f in files), "no upper-case file was converted")
        self.assertEqual(len(set(files)), MESSAGES)
        for record in records:
            n = int(re.search(r"batch (\d+)\.(?:msg|MSG)$", record["file"]).group(1))
            self.assertEqual(record["body"], f"Line one of message {n}.\nLine two.")
            # A contact shows its card: its company stands for it here.
            self.assertIn({"id": 79469, "label": "Subject", "value": f"Message {n} of the batch"}
                          if n % 3 != 2 else
                          {"id": 79479, "label": "Company", "value": f"Company {n}"},
                          record["fields"])

    def test_exit_status_reports_the_failed_files(self):
        spread, whole = self.recipe("batch"), self.single("batch")
        self.assertEqual(whole.returncode, 1)
        # parallel exits with the number of jobs that failed: one or two here.
        self.assertIn(spread.returncode, (1, 2), spread.stderr)
        for result in (spread, whole):
            self.assertIn(f"batch/{BAD[0]}: not a compound file", result.stderr)
            self.assertIn(f"batch/{BAD[1]}: not an Outlook message (no property stream)",
                          result.stderr)
        # The jobs' summaries add up to the whole.
        summaries = re.findall(r"msgview: (\d+) rendered, (\d+) failed", spread.stderr)
        self.assertGreaterEqual(len(summaries), 3)
        self.assertEqual(sum(int(r) for r, _ in summaries), MESSAGES)
        self.assertEqual(sum(int(f) for _, f in summaries), len(BAD))

    def test_all_good_gives_status_zero(self):
        for bad in BAD:
            (self.data / bad).unlink()
        spread, whole = self.recipe("batch"), self.single("batch")
        self.assertEqual((spread.returncode, whole.returncode), (0, 0),
                         spread.stderr + whole.stderr)
        self.assertEqual(sorted(spread.stdout.splitlines()), sorted(whole.stdout.splitlines()))


if __name__ == "__main__":
    harness.main(["parallel", "find", "bash"])
