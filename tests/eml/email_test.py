"""The eml format against Python's email package: every message written by
`msgview -f eml` from the fixtures and the corpus parses with
email.policy.default without a defect in any part or header, and its
headers and parts are those of the same message's json (`msgview -f json`):
subject, from, to, cc, the body, the attachments' names, sizes and types,
and embedded messages the same way, recursively.

  python3 email_test.py --msgview BUILD/cli/msgview \\
      --msgfixture BUILD/tools/msgfixture/msgfixture --corpus CORPUS
"""

import argparse
import email
import email.policy
import json
import string
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import fixtures  # noqa: E402

ARGS = None


def msgview(*args: str) -> bytes:
    result = subprocess.run([str(ARGS.msgview), *args], capture_output=True, timeout=300)
    if result.returncode != 0:
        raise AssertionError(f"msgview {args} exited with {result.returncode}: "
                             f"{result.stderr.decode(errors='replace')[-2000:]}")
    return result.stdout


def defects(message) -> list[str]:
    """Every defect Python finds, in any part or header."""
    found = []
    for part in message.walk():
        found += [f"part {part.get_content_type()}: {d!r}" for d in part.defects]
        for name, value in part.items():
            found += [f"header {name}: {d!r}" for d in getattr(value, "defects", ())]
    return found


def parties(header) -> list[dict]:
    """A header's mailboxes as json shows them: {name, address}; a name
    without an internet address is an empty group."""
    if header is None:
        return []
    out = []
    for group in header.groups:
        if group.display_name is not None and not group.addresses:
            out.append({"name": group.display_name})
            continue
        for address in group.addresses:
            party = {}
            if address.display_name:
                party["name"] = address.display_name
            party["address"] = address.addr_spec
            out.append(party)
    return out


ATEXT = set(string.ascii_letters + string.digits + "!#$%&'*-/=?^_`{|}~")


def exchange_form(x500: str) -> str:
    """An X.500 address as Exchange gives it an internet form: '/' as '_',
    '+' and every byte outside atext as +HH, a '.' that would break the
    dot-atom too, in the reserved domain."""
    local = "IMCEAEX-"
    data = x500.encode()
    for i, byte in enumerate(data):
        c = chr(byte)
        if c == "/":
            local += "_"
        elif c in ATEXT or (c == "." and not local.endswith(".") and i + 1 < len(data)):
            local += c
        else:
            local += "+%02X" % byte
    return local + "@invalid"


def expected_parties(items) -> list[dict]:
    """The json's parties as the eml writes them: the address when it is an
    internet address, an Exchange address in its internet form; the name
    left out where it is the address."""
    out = []
    for item in items or []:
        name, address = item.get("name", ""), item.get("address", "")
        if address.lower().startswith("/o=") and len(address.encode()) <= 256:
            address = exchange_form(address)
        if "@" in address and " " not in address and address.isascii() \
                and not address.startswith("/"):
            party = {"address": address}
            if name and name.strip().strip("'\"").lower() != address.lower():
                party["name"] = name
            out.append(party)
        elif name:
            out.append({"name": name})
    return out


def attachment_parts(message):
    """The parts that are the message's attachments, in order: what
    iter_attachments gives at each level, without looking into an
    embedded message."""
    out = []

    def visit(part):
        if part.get_content_type() == "message/rfc822":
            out.append(part)
            return
        if part.is_multipart():
            for child in part.iter_parts():
                visit(child)
            return
        if part.get_content_disposition() in ("attachment", "inline"):
            out.append(part)

    visit(message)
    return out


def text_body(message) -> str | None:
    part = message.get_body(preferencelist=("plain",))
    return None if part is None else part.get_content()


class EmailTest(unittest.TestCase):
    def check(self, message, expected: dict, where: str):
        self.assertEqual(defects(message), [], where)
        self.assertEqual(message["MIME-Version"], "1.0", where)
        # An item without a subject (a contact) is named by its name.
        subject = expected.get("subject", expected.get("display_name"))
        if subject is not None:
            self.assertEqual(str(message["subject"]), " ".join(subject.split()), where)
        else:
            self.assertIsNone(message["subject"], where)
        if "from" in expected:
            self.assertEqual(parties(message["from"]), expected_parties([expected["from"]]),
                             where)
        for key in ("to", "cc", "reply_to"):
            header = message[key.replace("_", "-")]
            self.assertEqual(parties(header), expected_parties(expected.get(key)),
                             f"{where}: {key}")
        # The ids json shows are the ones the headers carry.
        for key, name in (("message_id", "message-id"), ("in_reply_to", "in-reply-to")):
            self.assertEqual(message[name], expected.get(key), f"{where}: {key}")
        references = expected.get("references")
        self.assertEqual(message["references"],
                         " ".join(references) if references else None, f"{where}: references")
        self.assertIsNone(message["bcc"], where)
        if "sent" in expected or "received" in expected:
            self.assertIsNotNone(message["date"], where)
            stamp = expected.get("sent", expected.get("received"))
            self.assertEqual(message["date"].datetime.strftime("%Y-%m-%dT%H:%M:%SZ"), stamp,
                             where)
        body = text_body(message)
        self.assertIsNotNone(body, where)
        want = expected.get("body", "")
        self.assertEqual(body.rstrip("\n"), want.rstrip("\n"), f"{where}: body")

        parts = attachment_parts(message)
        listed = expected.get("attachments", [])
        kept = [a for a in listed
                if a.get("method") != "embedded message" or "message" in a]
        # The inline attachments with a content id or a content location are
        # the HTML's related parts, which come first, beside the HTML.
        if any(p.get_content_type() == "multipart/related" for p in message.walk()):
            related = [a for a in kept if a.get("inline")
                       and (a.get("content_id") or a.get("content_location"))
                       and a.get("method") != "embedded message"]
            kept = related + [a for a in kept if a not in related]
        self.assertEqual(len(parts), len(kept), f"{where}: attachments")
        for part, attachment in zip(parts, kept):
            name = attachment.get("name")
            if name is not None:
                self.assertEqual(part.get_filename(), name, where)
            if attachment.get("method") == "embedded message":
                self.assertEqual(part.get_content_type(), "message/rfc822", where)
                inner = part.get_payload(0)
                self.check(inner, attachment["message"], f"{where} > {name}")
                continue
            data = part.get_payload(decode=True)
            self.assertEqual(len(data), attachment.get("size", 0), f"{where}: {name}")
            mime = attachment.get("mime", "").lower()
            if "/" in mime and not mime.startswith(("multipart/", "message/")):
                self.assertEqual(part.get_content_type(), mime, where)
            else:
                # A composite type is not written for bytes in base64.
                self.assertFalse(part.get_content_maintype() in ("multipart", "message"), where)
            self.assertEqual(part.get_content_disposition(),
                             "inline" if attachment.get("inline") else "attachment", where)
            if attachment.get("content_id"):
                self.assertEqual(part["content-id"].strip("<>"),
                                 attachment["content_id"].strip("<>"), where)
            if attachment.get("content_location"):
                self.assertEqual(part["content-location"], attachment["content_location"], where)

    def check_file(self, path: Path):
        data = msgview("-f", "eml", str(path))
        expected = json.loads(msgview("-f", "json", str(path)))
        message = email.message_from_bytes(data, policy=email.policy.default)
        self.check(message, expected, str(path))
        for line in data.split(b"\n"):
            self.assertLessEqual(len(line), 998, path)
            self.assertNotIn(b"\r", line, path)
        return data, message

    def test_fixtures(self):
        with tempfile.TemporaryDirectory() as folder:
            for path in fixtures.write_fixtures(ARGS.msgfixture, Path(folder)):
                with self.subTest(path.name):
                    self.check_file(path)

    def test_fixture_details(self):
        """What the json does not show: the HTML alternative and its related
        image, the ids, the Bcc and kept headers options."""
        with tempfile.TemporaryDirectory() as folder:
            paths = {p.name: p for p in fixtures.write_fixtures(ARGS.msgfixture, Path(folder))}
            html = email.message_from_bytes(msgview("-f", "eml", str(paths["html.msg"])),
                                            policy=email.policy.default)
            self.assertEqual(html.get_content_type(), "multipart/mixed")
            alternative = html.get_payload(0)
            self.assertEqual(alternative.get_content_type(), "multipart/alternative")
            related = alternative.get_payload(1)
            self.assertEqual(related.get_content_type(), "multipart/related")
            page = related.get_payload(0)
            self.assertEqual(page.get_content_type(), "text/html")
            self.assertEqual(page.get_content_charset(), "windows-1252")
            self.assertIn("Café walrus", page.get_content())
            self.assertEqual(related.get_payload(1)["content-id"], "<logo@example>")

            wide = email.message_from_bytes(msgview("-f", "eml", str(paths["wide-html.msg"])),
                                            policy=email.policy.default)
            page = wide.get_body(preferencelist=("html",))
            self.assertEqual(page.get_content_charset(), "utf-8")
            self.assertEqual(page.get_content(), "<p>Grüße aus 日本, vicuña</p>\n")

            # A body stored only as RTF: its text, and the HTML it carries
            # with the picture it shows beside it; the attachment it does not
            # show is an attachment, though it has a content id.
            rtf = email.message_from_bytes(msgview("-f", "eml", str(paths["rtf-html.msg"])),
                                           policy=email.policy.default)
            self.assertEqual(defects(rtf), [])
            self.assertEqual([p.get_content_type() for p in rtf.walk()],
                             ["multipart/mixed", "multipart/alternative", "text/plain",
                              "multipart/related", "text/html", "image/png", "text/plain"])
            alternative = rtf.get_payload(0)
            self.assertEqual(alternative.get_payload(0).get_content(), "The gerenuk\n")
            related = alternative.get_payload(1)
            self.assertEqual(related.get_payload(0).get_content(),
                             '<p>The gerenuk<img src="cid:badge@example"></p>\n')
            self.assertEqual(related.get_payload(1)["content-id"], "<badge@example>")
            self.assertEqual(related.get_payload(1).get_content_disposition(), "inline")
            self.assertEqual(rtf.get_payload(1).get_filename(), "minutes.txt")
            self.assertEqual(rtf.get_payload(1).get_content_disposition(), "attachment")

            # Pictures by content location: the two the body shows beside it,
            # each with its Content-Location; the third an attachment.
            located = email.message_from_bytes(msgview("-f", "eml", str(paths["location.msg"])),
                                               policy=email.policy.default)
            self.assertEqual(defects(located), [])
            self.assertEqual([p.get_content_type() for p in located.walk()],
                             ["multipart/mixed", "multipart/alternative", "text/plain",
                              "multipart/related", "text/html", "image/png", "image/png",
                              "image/png"])
            related = located.get_payload(0).get_payload(1)
            self.assertEqual([(p["content-location"], p.get_content_disposition())
                              for p in related.get_payload()[1:]],
                             [("quokka.png", "inline"),
                              ("http://example.com/a/tail.png", "inline")])
            self.assertEqual(located.get_payload(1)["content-location"], "images/map.png")
            self.assertEqual(located.get_payload(1).get_content_disposition(), "attachment")

            native = email.message_from_bytes(msgview("-f", "eml", str(paths["rtf-native.msg"])),
                                              policy=email.policy.default)
            self.assertEqual(native.get_body(preferencelist=("plain",)).get_content(),
                             "Spotted kinkajou today\n")
            self.assertIn("<b>kinkajou</b>",
                          native.get_body(preferencelist=("html",)).get_content())

            reply = msgview("-f", "eml", str(paths["reply.msg"]))
            parsed = email.message_from_bytes(reply, policy=email.policy.default)
            self.assertEqual(parsed["message-id"], "<reply-1@example.com>")
            self.assertEqual(parsed["in-reply-to"], "<orig-1@example.com>")
            self.assertIsNone(parsed["received"])
            kept = email.message_from_bytes(
                msgview("-f", "eml", "--keep-headers", str(paths["reply.msg"])),
                policy=email.policy.default)
            self.assertEqual(defects(kept), [])
            self.assertTrue(str(kept["received"]).startswith("from relay.example.com"))
            self.assertEqual(kept["x-original"], "kept")
            self.assertEqual(kept.get_all("mime-version"), ["1.0"])
            self.assertEqual(kept.get_content_type(), "text/plain")
            self.assertEqual(kept.get_content_charset(), "utf-8")

            plain = email.message_from_bytes(msgview("-f", "eml", "--bcc",
                                                     str(paths["plain.msg"])),
                                             policy=email.policy.default)
            self.assertEqual(parties(plain["bcc"]),
                             [{"name": "Dan Hidden", "address": "dan@example.com"}])
            self.assertIn("From here on = trailing spaces   \n.\n", text_body(plain))

            forward = email.message_from_bytes(msgview("-f", "eml", str(paths["forward.msg"])),
                                               policy=email.policy.default)
            inner = attachment_parts(forward)[0].get_payload(0)
            deepest = attachment_parts(inner)[1].get_payload(0)
            self.assertEqual(str(deepest["subject"]), "Deepest")

    def test_hostile_headers_ids_and_names(self):
        """Stored headers, ids and names that readers would act on: Python
        sees no header the message did not hold as a header of its own, ids
        that are ids, the file names as stored, and no defect."""
        with tempfile.TemporaryDirectory() as folder:
            paths = {p.name: p for p in fixtures.write_fixtures(
                ARGS.msgfixture, Path(folder), fixtures.HOSTILE)}
            for path in paths.values():
                with self.subTest(path.name):
                    self.check_file(path)

            headers = str(paths["hostile-headers.msg"])
            _, rebuilt = self.check_file(Path(headers))
            self.assertEqual(rebuilt.keys(), ["From", "To", "Subject", "In-Reply-To",
                                              "MIME-Version", "Content-Type",
                                              "Content-Transfer-Encoding"])
            self.assertEqual(rebuilt["in-reply-to"], "<orig-7@example.com>")

            for options, bcc in (((), None), (("--bcc",), "injected@example.com")):
                data = msgview("-f", "eml", "--keep-headers", *options, headers)
                for line in data.split(b"\n"):
                    self.assertLessEqual(len(line), 998)
                self.assertNotIn(b"\r", data)
                self.assertNotIn(b"\0", data)
                kept = email.message_from_bytes(data, policy=email.policy.default)
                self.assertEqual(defects(kept), [], options)
                names = ["Received", "X-A"] + (["Bcc"] if bcc else []) + [
                    "X-B", "X-C", "Subject", "References", "X-Long", "X-End", "MIME-Version",
                    "Content-Type", "Content-Transfer-Encoding"]
                self.assertEqual(kept.keys(), names, options)
                self.assertEqual(kept["bcc"], bcc)
                self.assertEqual(kept["x-a"], "a")
                self.assertEqual(kept["x-b"], "b")
                self.assertEqual(kept["subject"], "kept subject")
                self.assertEqual(kept.get_content_type(), "text/plain")
                self.assertEqual(kept["references"], "<ref-1@example.com> <ref-2@example.com>")
                self.assertEqual(kept["x-long"], fixtures.LONG_WORDS[len("X-Long: "):])
                self.assertEqual(text_body(kept).strip(), "The tarsier body.")

            _, named = self.check_file(paths["hostile-names.msg"])
            self.assertEqual([p.get_filename() for p in attachment_parts(named)],
                             ["=?utf-8?q?invoice=2Epdf?=.exe",
                              "=?utf-8?b?" + "QQ" * 40 + "?=.pdf.scr"])
            self.assertEqual([p.get_param("name") for p in attachment_parts(named)],
                             [p.get_filename() for p in attachment_parts(named)])
            self.assertEqual(parties(named["to"]), [
                {"name": "J\u00c3\u00bcrgen Exchange",
                 "address": "IMCEAEX-_O=ORG_OU=EXCHANGE_CN=RECIPIENTS_CN=JUERGEN@invalid"},
                {"name": "=?utf-8?q?Bcc=3A?=", "address": "IMCEAEX-_O=ORG_CN=SPOOF@invalid"},
                {"name": "Plain", "address": "plain@example.com"}])

    def test_several_messages_on_stdout_are_an_mbox(self):
        import mailbox
        with tempfile.TemporaryDirectory() as folder:
            paths = fixtures.write_fixtures(ARGS.msgfixture, Path(folder) / "in")
            box = Path(folder) / "all.mbox"
            box.write_bytes(msgview("-f", "eml", "-j", "4", *map(str, paths)))
            box_file = mailbox.mbox(str(box), factory=lambda f: email.message_from_binary_file(
                f, policy=email.policy.default))
            messages = list(box_file)
            box_file.close()
            self.assertEqual(len(messages), len(paths))
            subjects = [json.loads(msgview("-f", "json", str(p))).get("subject") for p in paths]
            self.assertEqual([m["subject"] and str(m["subject"]) for m in messages],
                             [" ".join(s.split()) if s else None for s in subjects])

    def test_corpus(self):
        messages = fixtures.corpus_messages(ARGS.corpus)
        if not messages:
            self.skipTest(f"no corpus at {ARGS.corpus}")
        for path in messages:
            with self.subTest(path.name):
                self.check_file(path)

    def test_corpus_sender_in_its_own_name(self):
        """A message sent on behalf of its own sender keeps the name only
        under sent-representing: the address is the sender's, the name the
        one stored, as the message was sent."""
        path = ARGS.corpus / "outlook-message-parser" / "Test at sign in personal From header.msg"
        if not path.is_file():
            self.skipTest(f"no {path}")
        data = msgview("-f", "eml", str(path))
        self.assertIn(b'\nFrom: "bogus@acme.com" <bogus@domain.com>\n', b"\n" + data)
        message = email.message_from_bytes(data, policy=email.policy.default)
        self.assertEqual(parties(message["from"]),
                         [{"name": "bogus@acme.com", "address": "bogus@domain.com"}])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--msgview", required=True, type=Path)
    parser.add_argument("--msgfixture", required=True, type=Path)
    parser.add_argument("--corpus", required=True, type=Path)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
