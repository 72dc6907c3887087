"""Fixture messages for the eml tests, as msgfixture descriptions, and the
corpus messages, shared by the Python email test and the notmuch test.

Each fixture lists words that occur in it alone (in no other fixture and no
file name), and where: "subject", "body", "from", "to", "attachment" (an
attachment's file name)."""

import os
import subprocess
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

# Sent: 2023-11-01T00:48:31Z as FILETIME ticks.
SENT = 133432817110000000
RECEIVED = SENT + 40000000


@dataclass
class Fixture:
    name: str
    description: str
    words: dict[str, str] = field(default_factory=dict)


def _sender(name: str, address: str, kind: str = "string") -> str:
    t = "001E" if kind == "string" else "001F"
    return (f"{kind} 0C1A{t} {name}\n{kind} 0C1E{t} SMTP\n{kind} 0C1F{t} {address}\n"
            f"{kind} 0042{t} {name}\n{kind} 0065{t} {address}\n")


def _attachment(name: str, data: str, extra: str = "") -> str:
    return f"attachment\nint 37050003 1\nstring 3707001E {name}\nbinary 37010102 {data}\n{extra}end\n"


def _rtf_body(rtf: str) -> str:
    """The RTF body (0x1009) holding `rtf` stored uncompressed ("MELA"), as a
    binary line with each byte that is not plain ASCII as \\xHH."""
    data = rtf.encode("ascii")
    header = (len(data) + 12).to_bytes(4, "little") + len(data).to_bytes(4, "little") + \
        b"MELA" + bytes(4)
    text = "".join(chr(b) if 0x20 <= b < 0x7F and b != 0x5C else "\\x%02x" % b
                   for b in header + data)
    return f"binary 10090102 {text}\n"


FIXTURES = [
    Fixture("plain.msg", "class IPM.Note\n" + _sender("Bob Jones", "bob.jones@example.com") +
            "string 0037001E Quarterly pangolin report\n"
            f"filetime 00390040 {SENT}\nfiletime 0E060040 {RECEIVED}\n"
            "recipient to Ann Smith <ann.smith@example.com>\n"
            "recipient cc Smith, Carol <carol@example.com>\n"
            "recipient bcc Dan Hidden <dan@example.com>\n"
            "string 1000001E <<END\nHello Ann,\nthe marzipan figures are in.\n"
            "From here on = trailing spaces   \n.\nBye\nEND\n",
            {"pangolin": "subject", "marzipan": "body", "bob.jones@example.com": "from",
             "ann.smith@example.com": "to"}),
    Fixture("unicode.msg", "class IPM.Note\n" + _sender("Zoë Müller", "zoe@example.org", "unicode") +
            "unicode 0037001F Café Überraschung 日本語 Lorikeet\n"
            f"filetime 00390040 {SENT + 860000000000}\n"
            "recipient to José Núñez <jose@example.org>\n"
            "unicode 1000001F <<END\nGrüße aus Köln, Wombat.\n"
            + "Ein sehr langer Satz mit Umlauten äöü, der über sechsundsiebzig Zeichen "
              "hinausgeht und umbrochen werden muss.\nEND\n",
            {"Lorikeet": "subject", "Wombat": "body", "zoe@example.org": "from",
             "jose@example.org": "to"}),
    Fixture("attachments.msg", "class IPM.Note\n" + _sender("Eve", "eve@example.net") +
            "string 0037001E Files for the platypus\n"
            f"filetime 00390040 {SENT + 1720000000000}\n"
            "recipient to Frank <frank@example.net>\n"
            "string 1000001E See the attached quince list.\n"
            + _attachment("quince-list.txt", "one\\ntwo\\nthree\\n")
            + _attachment("scan.pdf", "%PDF-1.4\\x00\\x01\\x02\\xff")
            + "attachment\nint 37050003 1\nunicode 3707001F résumé año.docx\n"
              "binary 37010102 PK\\x03\\x04\nend\n"
            + _attachment("blob.unknownext", "x", "string 370E001E application/x-custom\n"),
            {"platypus": "subject", "quince": "body", "quince-list.txt": "attachment",
             "eve@example.net": "from"}),
    Fixture("html.msg", "class IPM.Note\n" + _sender("Grace", "grace@example.com") +
            "string 0037001E Newsletter about narwhals\n"
            f"filetime 00390040 {SENT + 2580000000000}\n"
            "recipient to Heidi <heidi@example.com>\n"
            "string 1000001E Read about the walrus online.\n"
            "int 3FDE0003 1252\n"
            "binary 10130102 <html><body><p>Caf\\xe9 walrus</p><img src=\"cid:logo@example\">"
            "</body></html>\n"
            "attachment\nint 37050003 1\nstring 3707001E logo.png\nstring 370E001E image/png\n"
            "string 3712001E logo@example\nint 37140003 4\nbool 7FFE000B 1\n"
            "binary 37010102 \\x89PNG\\r\\n\\x1a\\n\nend\n"
            + _attachment("agenda.ics", "BEGIN:VCALENDAR"),
            {"narwhals": "subject", "walrus": "body", "grace@example.com": "from"}),
    Fixture("reply.msg", "class IPM.Note\n" + _sender("Ivan", "ivan@example.com") +
            "string 0037001E Re: the capybara question\n"
            f"filetime 00390040 {SENT + 3440000000000}\n"
            "recipient to Judy <judy@example.com>\n"
            "string 1035001E <reply-1@example.com>\n"
            "string 1042001E <orig-1@example.com>\n"
            "string 007D001E <<END\nReceived: from relay.example.com by mx.example.com;\n"
            "\tWed, 1 Nov 2023 00:48:31 +0000\nMIME-Version: 1.0\n"
            "Content-Type: text/plain;\n\tcharset=us-ascii\nX-Original: kept\nEND\n"
            "string 1000001E Answering about the okapi.\n",
            {"capybara": "subject", "okapi": "body", "ivan@example.com": "from"}),
    Fixture("forward.msg", "class IPM.Note\n" + _sender("Mallory", "mallory@example.com") +
            "string 0037001E Fwd: chinchilla news\n"
            f"filetime 00390040 {SENT + 4300000000000}\n"
            "recipient to Niaj <niaj@example.com>\n"
            "string 1000001E Forwarding the axolotl story.\n"
            "attachment\nint 37050003 5\nstring 3001001E Inner story\nmessage\n"
            "class IPM.Note\n" + _sender("Olivia", "olivia@example.com") +
            "string 0037001E Inner story\n"
            "recipient to Peggy <peggy@example.com>\n"
            "string 1000001E The inner body.\n"
            + _attachment("inner.txt", "inner data")
            + "attachment\nint 37050003 5\nmessage\nclass IPM.Note\n"
              "string 0037001E Deepest\nstring 1000001E deepest body\nend\nend\n"
            "end\nend\n",
            {"chinchilla": "subject", "axolotl": "body", "mallory@example.com": "from"}),
    Fixture("wide-html.msg", "class IPM.Note\n"
            "string 0037001E Wide page about the quetzal\n"
            "string 1000001E Grüße, vicuña.\n"
            "unicode 1013001F <p>Grüße aus 日本, vicuña</p>\n",
            {"quetzal": "subject", "vicuña": "body"}),
    Fixture("names-only.msg", "class IPM.Note\n"
            "string 0037001E No table for the ocelot\n"
            "string 0E04001E Rupert; Sybil\n"
            "string 1000001E Only display strings here, tapir.\n",
            {"ocelot": "subject", "tapir": "body"}),
    # Formatted bodies stored only as RTF: HTML it carries, with a picture
    # it shows and an attachment it does not; and RTF of its own.
    Fixture("rtf-html.msg", "class IPM.Note\n" + _sender("Judy", "judy@example.com") +
            "string 0037001E Encapsulated page about the dugong\n"
            + _rtf_body(r"{\rtf1\ansi\ansicpg1252\fromhtml1 {\*\htmltag64}"
                        r'{\*\htmltag <p>}The gerenuk{\*\htmltag <img src="cid:badge@example">}'
                        r"{\*\htmltag </p>}}")
            + _attachment("badge.png", "PNG", "string 370E001E image/png\n"
                          "string 3712001E badge@example\n")
            + _attachment("minutes.txt", "minutes", "string 3712001E minutes@example\n"),
            {"dugong": "subject", "gerenuk": "body", "minutes.txt": "attachment"}),
    # Pictures named by their content location: a relative one as written,
    # an absolute one exactly; the third location is not shown.
    Fixture("location.msg", "class IPM.Note\n" + _sender("Kim", "kim@example.com") +
            "string 0037001E Pictures of the quokka\n"
            "string 1000001E The quokka greets a bilby.\n"
            "binary 10130102 <p>The quokka greets a bilby<img src=\"images/quokka.png\">"
            "<img src=\"http://example.com/a/tail.png\"></p>\n"
            + _attachment("quokka.png", "PNG", "string 370E001E image/png\n"
                          "string 3713001E quokka.png\n")
            + _attachment("tail.png", "PNG", "string 370E001E image/png\n"
                          "string 3713001E http://example.com/a/tail.png\n")
            + _attachment("map.png", "PNG", "string 370E001E image/png\n"
                          "string 3713001E images/map.png\n"),
            {"quokka": "subject", "bilby": "body", "map.png": "attachment"}),
    Fixture("rtf-native.msg", "class IPM.Note\n"
            "string 0037001E Native RTF about the saiga\n"
            + _rtf_body(r"{\rtf1\ansi Spotted {\b kinkajou} today\par}"),
            {"saiga": "subject", "kinkajou": "body"}),
]


# Messages whose stored headers, ids and names hold what readers would act
# on: a lone CR or LF before a header of its own (Bcc, Content-Type), NUL
# bytes, lines beyond 998 octets, encoded words in ids and in a file name, an
# encoded name of a party without an internet address.
LONG_WORDS = "X-Long:" + "".join(f" word{n}" for n in range(200))
HOSTILE = [
    Fixture("hostile-headers.msg", "class IPM.Note\n" + _sender("Harriet", "harriet@example.com") +
            "string 0037001E Stored headers of the tarsier\n"
            "recipient to Ina <ina@example.com>\n"
            "string 1035001E =?utf-8?q?a=0D=0ABcc=3A_x@y?=\n"
            "string 1042001E <=?utf-8?q?a=0D=0ABcc=3A_x@y?=> <orig-7@example.com>\\r\\nBcc: x@y\n"
            "string 007D001E Received: from relay.example.com by mx.example.com\\r\\n"
            "X-A: a\\rBcc: injected@example.com\\r\\n"
            "X-B: b\\rContent-Type: text/html\\r\\n"
            "X-C: c\\nMIME-Version: 2.0\\r\\n"
            "Subject: kept\\0 subject\\r\\n"
            "In-Reply-To: <=?utf-8?q?b=0D=0ABcc=3A_y@z?=>\\r\\n"
            "References: <ref-1@example.com> Junk <ref-2@example.com>\\r\\n"
            f"{LONG_WORDS}\\r\\n"
            "X-Blob: " + "b" * 1200 + "\\r\\n\\tcontinued\\r\\n"
            "X-End: end\\r\\n\n"
            "string 1000001E The tarsier body.\n"),
    Fixture("hostile-names.msg", "class IPM.Note\n" + _sender("Harriet", "harriet@example.com") +
            "string 0037001E Names of the binturong\n"
            "recipient to J\u00fcrgen Exchange </O=ORG/OU=EXCHANGE/CN=RECIPIENTS/CN=JUERGEN>\n"
            "recipient to =?utf-8?q?Bcc=3A?= </O=ORG/CN=SPOOF>\n"
            "recipient to Plain <plain@example.com>\n"
            "string 1000001E The binturong body.\n"
            + _attachment("=?utf-8?q?invoice=2Epdf?=.exe", "MZ")
            + _attachment("=?utf-8?b?" + "QQ" * 40 + "?=.pdf.scr", "MZ")),
]


def write_fixtures(msgfixture: Path, folder: Path, which: list[Fixture] = FIXTURES) -> list[Path]:
    folder.mkdir(parents=True, exist_ok=True)
    paths = []
    for fixture in which:
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False,
                                         encoding="utf-8") as text:
            text.write(fixture.description)
        try:
            subprocess.run([str(msgfixture), text.name, str(folder / fixture.name)], check=True,
                           capture_output=True)
        finally:
            os.unlink(text.name)
        paths.append(folder / fixture.name)
    return paths


def corpus_messages(corpus: Path) -> list[Path]:
    if not corpus.is_dir():
        return []
    return sorted(p for p in corpus.rglob("*") if p.suffix.lower() == ".msg" and p.is_file())
