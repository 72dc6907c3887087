/*
 * msgfilter: the extended rendering, which a host asks for.
 *
 * A host that does nothing described here gets the classic rendering, call
 * for call. A host that wants what a person reading mail expects (the
 * sender, the dates, recipients with their addresses, attachments, the
 * fields of appointments, tasks and contacts, and every character in its
 * code page) opts in per document:
 *
 *   FilterProc *proc = rtns.allocProc();
 *   rtns.localUp(0, &word, proc);
 *   ... register output routines, including the four below ...
 *   VwRequestExtended(proc, 0);          (before VwStreamOpen)
 *   rtns.streamOpen(storage, 0, 0, 0, proc);
 *   if (VwExtendedAccepted(proc)) ...    (the filter knows the extended mode)
 *
 * The request lives in the first bytes of the block's leading reserved area,
 * which a classic host leaves zero and a classic filter never reads. An
 * extended filter reads it at VwStreamOpen and clears its magic word, so a
 * request holds for one document; from then on, for this document,
 * it owns the rest of that area (its document-wide extended state) and
 * writes the answer words of VwExtendedArea. Nothing else in the block's
 * layout, the exports, the entry table or VwGetInfo's answers changes.
 *
 * What changes in the calls, for an extended document:
 *  - VW_SO_CHAR carries one UTF-16 code unit (0x0020 to 0xFFFF): a character
 *    outside the Basic Multilingual Plane comes as its two surrogates, one
 *    call each; a character that could not be decoded comes as U+FFFD.
 *    TAB follows the classic rule. CR LF, a lone CR and a lone LF are each
 *    one line break (VW_SO_BREAK, VW_BREAK_LINE), also when a block's end
 *    falls between the CR and the LF; a CR takes nothing else with it.
 *    Other control characters (U+0000 to U+001F, U+007F to U+009F) are not
 *    passed.
 *  - The header holds more fields, in reading order, each opened by the same
 *    five header calls as a classic field (see VW_XLABEL_* below for their
 *    labels). A field whose value is empty or only spaces has no line.
 *  - Within a field's text, VW_SO_SPAN_BEGIN / VW_SO_SPAN_END mark the parts
 *    a host may want separately (a party's name and address, an attachment's
 *    file name); every character between them is also ordinary text, so a
 *    host that ignores spans still shows a readable line.
 *  - Each attachment is announced by VW_SO_ATTACHMENT with a record of its
 *    facts, and the path of its data in the document's storage.
 *  - The streams a converting host copies as stored (the bodies, in the
 *    order they are shown, the original headers, the message ids, the
 *    references) and the structures it decodes itself (the recurrence, the
 *    zones, the voting buttons) are named by VW_SO_PART records.
 *  - A part of the message that is damaged or beyond the filter's bounds is
 *    skipped with a VW_SO_NOTICE naming it; the rest still renders.
 *
 * Nested streams. The extended rendering reads streams below the top level
 * (a recipient's or an attachment's properties, an embedded message's
 * streams). It names them by a path in ChildOpenRequest.name: the components
 * from the document storage down, separated by '/', for example
 * "__attach_version1.0_#00000000/__substg1.0_3707001F". A compound file's
 * names cannot contain '/', so a path is never a stream name. A host that
 * opts in MUST resolve such paths in its `open`; `parent` is still the
 * document storage. A classic document never asks for a path.
 *
 * Resumption. The ReadPosition keeps its size. In an extended document
 * `fieldState` walks the extended sequence, from 0 to VW_EXTENDED_FINISHED,
 * and `valueIndex` numbers the repeated items of a field (list values,
 * attachments); a position taken between two calls of VwStreamRead and
 * restored with VwSetData renders the rest exactly, as in a classic
 * document. The document-wide extended state is fixed once VwStreamSection
 * returns and is not part of the position.
 */
#ifndef MSGFILTER_EXTENDED_H
#define MSGFILTER_EXTENDED_H

#include "abi.h"
#include "hostfile.h"
#include "instance.h"

#include <string.h>

VW_BEGIN_DECLS

/* "MSGX", and the version of the extended rendering a host asks for. */
#define VW_EXTENDED_MAGIC 0x5847534Du
#define VW_EXTENDED_VERSION 1u

/* Request flags. */
/* The storage is a message embedded in another one (an attachment of method
 * 5): its property stream has the shorter 24-byte header. It holds no
 * named-property map of its own: its named properties are named in the map
 * at the top of the file, so a host answers the map's paths
 * ("__nameid_version1.0/...") from there. */
#define VW_EXTENDED_EMBEDDED 0x1u
/* A dump of every stored property in place of the fields: VwStreamRead
 * calls VW_SO_PROPERTY once per property of the message, of each recipient
 * and of each attachment (see PropertyRecord), and nothing else but notices
 * and the closing break of each pass. */
#define VW_EXTENDED_PROPERTIES 0x2u

/*
 * The first 32 bytes of FilterProc.reserved0. The host writes magic, version
 * and flags after VwAllocProc and before VwStreamOpen (VwRequestExtended
 * does); the filter writes the answer words during VwStreamOpen and
 * VwStreamSection. Read them through VwExtendedOf.
 */
typedef struct VwExtendedArea {
  uint32_t magic;    /* host: VW_EXTENDED_MAGIC */
  uint32_t version;  /* host: VW_EXTENDED_VERSION */
  uint32_t flags;    /* host: VW_EXTENDED_* request flags */
  uint32_t accepted; /* filter, at VwStreamOpen: the version it renders, or 0 */
  uint32_t kind;     /* filter, at VwStreamOpen: VW_XKIND_* from the full class */
  uint32_t codePage; /* filter, at VwStreamSection: the code page of 8-bit strings */
  uint32_t locale;   /* filter, at VwStreamSection: the message locale (an LCID), or 0 */
  uint32_t meeting;  /* filter, at VwStreamOpen: VW_MEETING_* of a meeting item's class, else 0 */
} VwExtendedArea;

#define VW_EXTENDED_AREA_OFFSET 0
#define VW_EXTENDED_AREA_SIZE 32

VW_ASSERT_SIZE(VwExtendedArea, 32, 32);
VW_ASSERT_OFFSET(FilterProc, reserved0, VW_EXTENDED_AREA_OFFSET, VW_EXTENDED_AREA_OFFSET);
/* The area lies within FilterProc.reserved0, 804 bytes in both layouts. */
VW_STATIC_ASSERT(sizeof(VwExtendedArea) <= 804, "area");

/* Asks for the extended rendering of the next document opened in `proc`
 * (the filter clears `magic` when it takes the request up). */
static inline void VwRequestExtended(FilterProc *proc, uint32_t flags) {
  VwExtendedArea area;
  memset(&area, 0, sizeof area);
  area.magic = VW_EXTENDED_MAGIC;
  area.version = VW_EXTENDED_VERSION;
  area.flags = flags;
  memcpy(proc->reserved0 + VW_EXTENDED_AREA_OFFSET, &area, sizeof area);
}

/* A copy of the area's words. */
static inline VwExtendedArea VwExtendedOf(const FilterProc *proc) {
  VwExtendedArea area;
  memcpy(&area, proc->reserved0 + VW_EXTENDED_AREA_OFFSET, sizeof area);
  return area;
}

/* Whether the filter renders the open document in the extended mode. */
static inline int VwExtendedAccepted(const FilterProc *proc) {
  return VwExtendedOf(proc).accepted != 0;
}

/* The state of an extended document once it is read to its end. */
#define VW_EXTENDED_FINISHED 64u

/*
 * Message kinds by the whole message class, in VwExtendedArea.kind. They are
 * finer than FilterProc.messageKind, which keeps its classic meaning.
 */
#define VW_XKIND_MESSAGE 0u           /* any other class */
#define VW_XKIND_NOTE 1u              /* IPM.Note and its subclasses */
#define VW_XKIND_APPOINTMENT 2u       /* IPM.Appointment */
#define VW_XKIND_MEETING_REQUEST 3u   /* IPM.Schedule.Meeting.* */
#define VW_XKIND_CONTACT 4u           /* IPM.Contact */
#define VW_XKIND_DISTRIBUTION_LIST 5u /* IPM.DistList */
#define VW_XKIND_TASK 6u              /* IPM.Task */
#define VW_XKIND_TASK_REQUEST 7u      /* IPM.TaskRequest.* */
#define VW_XKIND_JOURNAL 8u           /* IPM.Activity */
#define VW_XKIND_STICKY_NOTE 9u       /* IPM.StickyNote */
#define VW_XKIND_POST 10u             /* IPM.Post */
#define VW_XKIND_REPORT 11u           /* REPORT.* (delivery and read reports) */

/*
 * What a meeting item (VW_XKIND_MEETING_REQUEST) is, by its whole class, in
 * VwExtendedArea.meeting; 0 for every other kind. The word was reserved (0)
 * before, so a host that reads it from an older filter sees 0 there.
 */
#define VW_MEETING_NONE 0u
#define VW_MEETING_REQUEST 1u   /* IPM.Schedule.Meeting.Request */
#define VW_MEETING_ACCEPTED 2u  /* IPM.Schedule.Meeting.Resp.Pos */
#define VW_MEETING_TENTATIVE 3u /* IPM.Schedule.Meeting.Resp.Tent */
#define VW_MEETING_DECLINED 4u  /* IPM.Schedule.Meeting.Resp.Neg */
#define VW_MEETING_CANCELED 5u  /* IPM.Schedule.Meeting.Canceled */
#define VW_MEETING_OTHER 6u     /* another IPM.Schedule.Meeting.* class (a forward notice, ...) */

/* The output routines of the extended rendering. Numbers the classic
 * rendering never calls; register them like the others. */
#define VW_SO_SPAN_BEGIN 100 /* (kind, value): a part of the text begins */
#define VW_SO_SPAN_END 101   /* (kind, 0): the part that began last ends */
#define VW_SO_ATTACHMENT 102 /* (const AttachmentRecord *) */
#define VW_SO_NOTICE 103     /* (kind, index): a part was skipped */
#define VW_SO_PART 104       /* (const PartRecord *): a stream a host may copy */
#define VW_SO_PROPERTY 105   /* (const PropertyRecord *): one stored property */

/*
 * Span kinds. Spans nest and always close, within the field that opened
 * them. VW_SPAN_PARTY's value is a VW_ROLE_*; VW_SPAN_ADDRESS's is a
 * VW_ADDRESS_*, what kind of address it holds; VW_SPAN_ATTACHMENT's is the
 * attachment's index (AttachmentRecord.index); the others pass 0.
 */
#define VW_SPAN_PARTY 1      /* a sender or recipient: NAME, then ADDRESS */
#define VW_SPAN_NAME 2       /* a display name */
#define VW_SPAN_ADDRESS 3    /* an e-mail address */
#define VW_SPAN_ATTACHMENT 4 /* one attachment's entry */
#define VW_SPAN_FILE_NAME 5  /* its file name */
#define VW_SPAN_MIME_TYPE 6  /* its MIME type */
#define VW_SPAN_CONTENT_ID 7 /* its content id */
#define VW_SPAN_SUBJECT 8    /* an embedded message's subject */
/* An attendee's answer, after its VW_SPAN_PARTY (not inside it): the value
 * is a VW_RESPONSE_*, the text the answer's word ("Accepted", ...). */
#define VW_SPAN_RESPONSE 9

/* Party roles, the value of VW_SPAN_PARTY. */
#define VW_ROLE_FROM 0u
#define VW_ROLE_TO 1u
#define VW_ROLE_CC 2u
#define VW_ROLE_BCC 3u
#define VW_ROLE_REPLY_TO 4u /* one of the addresses replies go to */
/* The attendees of an appointment or a meeting item, by the recipient's
 * flags (0x5FFD: 0x2 the organizer) and type (0x0C15: 1 To required, 2 Cc
 * optional, 3 Bcc a resource). */
#define VW_ROLE_ORGANIZER 5u
#define VW_ROLE_REQUIRED 6u
#define VW_ROLE_OPTIONAL 7u
#define VW_ROLE_RESOURCE 8u

/* An attendee's answer, the value of VW_SPAN_RESPONSE: its track status as
 * stored (0x5FFF). VW_RESPONSE_NONE is never given a span. */
#define VW_RESPONSE_NONE 0u
#define VW_RESPONSE_ORGANIZED 1u     /* the organizer's own (the span holds no text) */
#define VW_RESPONSE_TENTATIVE 2u     /* "Tentative" */
#define VW_RESPONSE_ACCEPTED 3u      /* "Accepted" */
#define VW_RESPONSE_DECLINED 4u      /* "Declined" */
#define VW_RESPONSE_NOT_RESPONDED 5u /* "Not responded" */

/*
 * Address kinds, the value of VW_SPAN_ADDRESS. A party's address is its SMTP
 * address when the message gives one anywhere (the party's SMTP property,
 * else the SMTP address inside its one-off entry id), else the address as
 * stored, of its stored address type:
 *   VW_ADDRESS_STORED  the stored address, whose type the message does not
 *                      give (the value every address had before kinds)
 *   VW_ADDRESS_SMTP    an internet address
 *   VW_ADDRESS_EX      an Exchange party with no SMTP address anywhere: the
 *                      text is its X.500 address ("/o=.../cn=...")
 *   VW_ADDRESS_OTHER   another stored type (FAX, X400, ...)
 * An Exchange party shown by its SMTP address names its X.500 address by a
 * VW_SO_PART record of kind VW_PART_X500 inside its VW_SPAN_PARTY, after the
 * address span. A party whose name is its address, unit for unit, shows it
 * once: its VW_SPAN_ADDRESS within its VW_SPAN_NAME, "x@y" and not
 * "x@y <x@y>".
 */
#define VW_ADDRESS_STORED 0u
#define VW_ADDRESS_SMTP 1u
#define VW_ADDRESS_EX 2u
#define VW_ADDRESS_OTHER 3u

/* Attachment methods (AttachmentRecord.method), as the message stores them. */
#define VW_ATTACH_NONE 0u
#define VW_ATTACH_BY_VALUE 1u
#define VW_ATTACH_BY_REFERENCE 2u
#define VW_ATTACH_BY_REF_RESOLVE 3u
#define VW_ATTACH_BY_REF_ONLY 4u
#define VW_ATTACH_EMBEDDED_MESSAGE 5u
#define VW_ATTACH_OLE 6u

/* AttachmentRecord.flags. VW_ATTACH_INLINE keeps its first meaning for the
 * hosts that read it: hidden, or holding a content id. Whether an attachment
 * is shown within the body depends on the body shown: a host that reads the
 * shown body's references takes an attachment as inline when the body
 * refers to its content id (VW_SPAN_CONTENT_ID, in a cid: URL) or to its
 * content location (VW_PART_CONTENT_LOCATION), or it is VW_ATTACH_HIDDEN,
 * and as a normal attachment otherwise, content id or not. The entry's text
 * says ", inline" for a hidden attachment only. */
#define VW_ATTACH_INLINE 0x1u   /* hidden, or it has a content id */
#define VW_ATTACH_HIDDEN 0x2u   /* the message marks it hidden */
#define VW_ATTACH_HAS_DATA 0x4u /* `data` names a stream (or storage) that opened */

#define VW_ATTACH_PATH_SIZE 128

/*
 * Passed by address to VW_SO_ATTACHMENT when an attachment's entry begins,
 * before its VW_SPAN_ATTACHMENT; valid only during the call. Paths are from
 * the document storage, '/'-separated, zero-terminated.
 */
typedef struct AttachmentRecord {
  uint32_t size;     /* sizeof(AttachmentRecord) */
  uint32_t index;    /* the number in its storage's name, "__attach_version1.0_#<index>" */
  uint32_t method;   /* VW_ATTACH_*, VW_ATTACH_NONE when not stored */
  uint32_t flags;    /* VW_ATTACH_INLINE | VW_ATTACH_HIDDEN | VW_ATTACH_HAS_DATA */
  uint32_t dataSize; /* bytes of the attached data: the data stream's size, else 0 */
  uint32_t reserved;
  /* The attachment's storage. */
  char storage[VW_ATTACH_PATH_SIZE];
  /* Its data: the binary data stream "<storage>/__substg1.0_37010102", or for
   * an embedded message the storage "<storage>/__substg1.0_3701000D", which a
   * host can render as a document of its own (VW_EXTENDED_EMBEDDED). "" when
   * the attachment has no data. */
  char data[VW_ATTACH_PATH_SIZE];
} AttachmentRecord;

VW_ASSERT_OFFSET(AttachmentRecord, storage, 24, 24);
VW_ASSERT_OFFSET(AttachmentRecord, data, 152, 152);
VW_ASSERT_SIZE(AttachmentRecord, 280, 280);

/* PartRecord.kind: streams of the message that a converting host copies as
 * they are stored, rather than as rendered. */
#define VW_PART_HTML_BODY 1         /* the HTML body; codePage is its charset */
#define VW_PART_RTF_BODY 2          /* the compressed RTF body */
#define VW_PART_TRANSPORT_HEADERS 3 /* the original internet headers */
#define VW_PART_MESSAGE_ID 4        /* the internet message id */
#define VW_PART_IN_REPLY_TO 5       /* the message id it replies to */
#define VW_PART_PLAIN_BODY 6        /* the plain-text body */
/* Kinds 7 to 15 are kept for more forms of the body. */
#define VW_PART_REFERENCES 16 /* the message ids of the thread (0x1039), as stored */
/* A party's X.500 address (its stored address of type EX) when the party is
 * shown by its SMTP address: given inside its VW_SPAN_PARTY, not with the
 * message's parts. */
#define VW_PART_X500 17
/* The structures of appointments, meetings and voting, binary unless WIDE,
 * for the host to decode (docs/writing-a-host.md, "Calendar structures"). */
#define VW_PART_RECURRENCE 18     /* PidLidAppointmentRecur: the recurrence pattern */
#define VW_PART_TIME_ZONE 19      /* PidLidTimeZoneStruct: 48 bytes, bias and rules */
#define VW_PART_TIME_ZONE_TEXT 20 /* PidLidTimeZoneDescription: the zone's name (a string) */
#define VW_PART_ZONE_START 21     /* PidLidAppointmentTimeZoneDefinitionStartDisplay */
#define VW_PART_ZONE_END 22       /* PidLidAppointmentTimeZoneDefinitionEndDisplay */
#define VW_PART_VERBS 23          /* PidLidVerbStream: the voting buttons */
#define VW_PART_VERB_RESPONSE 24  /* PidLidVerbResponse: the button chosen (a string) */
/* An attachment's content location (0x3713, a string): the URL by which an
 * HTML body may show it, as a Content-Location of RFC 2557. Given inside its
 * VW_SPAN_ATTACHMENT, before the span ends, not with the message's parts;
 * the text holds no characters of it. */
#define VW_PART_CONTENT_LOCATION 25

/* PartRecord.flags. */
#define VW_PART_WIDE 0x1u  /* the stream holds UTF-16LE text, not bytes */
#define VW_PART_SHOWN 0x2u /* the body a reader sees: on the first body record */

/*
 * The bodies. A message may store its body in up to three forms: plain text
 * (VW_PART_PLAIN_BODY), compressed RTF (VW_PART_RTF_BODY: native RTF, or
 * HTML or text encapsulated in RTF) and HTML (VW_PART_HTML_BODY). Their
 * records come first, in the order in which they are to be shown, the
 * first with VW_PART_SHOWN:
 *   1. the form the message names as its native body (0x1016: 1 plain,
 *      2 RTF, 3 HTML), when it stores that form;
 *   2. then the HTML body;
 *   3. then the RTF body, except that a message without 0x1016 whose RTF is
 *      marked out of step with its plain text (0x0E1F stored as false)
 *      shows its plain body before it: a program that does not know RTF has
 *      changed the text since;
 *   4. then the plain body.
 * A host that can show the first form shows it; one that cannot takes the
 * next. A stream that is empty is no record.
 *
 * codePage, for a body in bytes:
 *   HTML  the charset the document declares in its first 1024 bytes (a
 *         byte-order mark, else a <meta> charset), else the message's
 *         internet code page (0x3FDE), else the code page of its 8-bit
 *         strings (VwExtendedArea.codePage); a UTF-16LE byte-order mark
 *         gives VW_PART_WIDE instead;
 *   RTF   the code page of its \'hh escapes where the RTF names none
 *         (\ansicpg): that of the message's 8-bit strings;
 *   plain the code page of the message's 8-bit strings.
 * The body the characters of the rendering show is the plain one, else the
 * text of the HTML one, whatever the order.
 */

/*
 * Passed by address to VW_SO_PART, once per stored part, after the header
 * fields and before the body (VW_PART_X500: within its party); valid only
 * during the call. No characters belong to it: a host that shows the message
 * ignores it, and a host ignores a kind it does not know.
 */
typedef struct PartRecord {
  uint32_t size;     /* sizeof(PartRecord) */
  uint32_t kind;     /* VW_PART_* */
  uint32_t flags;    /* VW_PART_WIDE | VW_PART_SHOWN */
  uint32_t codePage; /* the code page of its bytes, when it holds text in one; else 0 */
  uint32_t dataSize; /* bytes of the stream */
  uint32_t reserved;
  char path[VW_ATTACH_PATH_SIZE]; /* the stream, from the document storage */
} PartRecord;

VW_ASSERT_OFFSET(PartRecord, path, 24, 24);
VW_ASSERT_SIZE(PartRecord, 152, 152);

/*
 * The property dump (VW_EXTENDED_PROPERTIES). Each entry of a property
 * stream is one VW_SO_PROPERTY call, in stream order: the message's own
 * entries first, then each recipient's in the order of their storages, then
 * each attachment's. A multi-valued property of variable-size values
 * (strings, binaries) is one call per value, valueIndex counting from 0;
 * one that holds no value is one call with valueCount 0 and no path.
 * Recipients and attachments are bounded and noticed as in the extended
 * rendering (VW_NOTICE_RECIPIENT, VW_NOTICE_ATTACHMENT, ..._CUT); a stream
 * of more than VW_PROPERTY_MAX_ENTRIES entries shows those and gives
 * VW_NOTICE_PROPERTIES_CUT (index VW_PROPERTY_MAX_ENTRIES), and a part
 * whose multi-valued properties list more than VW_PROPERTY_MAX_VALUES values
 * past the first of each ends there with the same notice (index
 * VW_PROPERTY_MAX_VALUES): entries that repeat one tag name one stream of
 * values, so without that bound a small file would make billions of
 * records. A nonzero answer of VW_SO_PROPERTY ends the pass
 * after it, as the answer of a line break does.
 *
 * Where the value is:
 *  - fixed-size types (0x0002, 0x0003, 0x0005, 0x0006, 0x0007, 0x000A,
 *    0x000B, 0x0014, 0x0040): `value`, the 8 bytes as stored, little-endian;
 *  - variable-size types (0x001E, 0x001F, 0x0048, 0x0102) and multi-valued
 *    fixed-size ones (0x1002 to 0x1048, the values one after another):
 *    the stream `path`, of `dataSize` bytes; VW_PROPERTY_HAS_DATA when it
 *    opened;
 *  - multi-valued variable-size ones (0x101E, 0x101F, 0x1102): `path` is the
 *    stream of value `valueIndex` of `valueCount`;
 *  - an object (0x000D): `path` is its storage; VW_PROPERTY_EMBEDDED when
 *    it is an attachment's embedded message, which a host renders as a
 *    document of its own (VW_EXTENDED_EMBEDDED | VW_EXTENDED_PROPERTIES).
 * A named property (id 0x8000 up, VW_PROPERTY_NAMED) carries its property
 * set `set`, the GUID as stored (Data1 to Data3 little-endian), and either
 * `lid` or, with VW_PROPERTY_STRING_NAME, its name: `nameSize` bytes of
 * UTF-16LE at `nameOffset` of the stream `namePath`. One whose name the
 * map does not give (no map, a damaged one, an id beyond it) has
 * VW_PROPERTY_UNMAPPED instead, and the map's damage one VW_NOTICE_NAMED_MAP.
 */
#define VW_WHERE_MESSAGE 0u
#define VW_WHERE_RECIPIENT 1u
#define VW_WHERE_ATTACHMENT 2u

/* PropertyRecord.flags. */
#define VW_PROPERTY_HAS_DATA 0x1u     /* `path` opened, `dataSize` is its size */
#define VW_PROPERTY_NAMED 0x2u        /* a named property: set and lid or name */
#define VW_PROPERTY_STRING_NAME 0x4u  /* named by a string, not a LID */
#define VW_PROPERTY_UNMAPPED 0x8u     /* named, but the map does not give its name */
#define VW_PROPERTY_EMBEDDED 0x10u    /* `path` is an embedded message's storage */
#define VW_PROPERTY_MULTI_VALUE 0x20u /* one value of a multi-valued property */

/* The most entries of one property stream the dump shows. */
#define VW_PROPERTY_MAX_ENTRIES 65536u
#define VW_PROPERTY_MAX_VALUES 32767u

/* Passed by address to VW_SO_PROPERTY; valid only during the call. */
typedef struct PropertyRecord {
  uint32_t size;                  /* sizeof(PropertyRecord) */
  uint32_t where;                 /* VW_WHERE_* */
  uint32_t index;                 /* the recipient's or attachment's number; 0 for the message */
  uint32_t tag;                   /* id << 16 | type */
  uint32_t flags;                 /* VW_PROPERTY_* */
  uint32_t storedFlags;           /* the entry's flags word as stored */
  uint8_t value[8];               /* the entry's value bytes as stored */
  uint32_t dataSize;              /* bytes of `path` when it opened, else 0 */
  uint32_t valueIndex;            /* multi-valued variable-size: this value's number */
  uint32_t valueCount;            /* and how many the property holds */
  uint32_t lid;                   /* named by number: the LID */
  uint8_t set[16];                /* named: the property set, as stored */
  uint32_t nameOffset;            /* named by string: its UTF-16LE text's offset in namePath */
  uint32_t nameSize;              /* and its bytes */
  char path[VW_ATTACH_PATH_SIZE]; /* the value's stream or storage, or "" */
  char namePath[VW_ATTACH_PATH_SIZE]; /* the stream of the name's text, or "" */
} PropertyRecord;

VW_ASSERT_OFFSET(PropertyRecord, value, 24, 24);
VW_ASSERT_OFFSET(PropertyRecord, set, 48, 48);
VW_ASSERT_OFFSET(PropertyRecord, path, 72, 72);
VW_ASSERT_OFFSET(PropertyRecord, namePath, 200, 200);
VW_ASSERT_SIZE(PropertyRecord, 328, 328);

/* Notice kinds, with the index of the part. */
#define VW_NOTICE_RECIPIENT 1       /* recipient storage <index> is damaged: skipped */
#define VW_NOTICE_ATTACHMENT 2      /* attachment storage <index> is damaged: skipped */
#define VW_NOTICE_NAMED_MAP 3       /* the named-property map is damaged: named fields left out */
#define VW_NOTICE_RECIPIENTS_CUT 4  /* more than <index> recipients: the rest left out */
#define VW_NOTICE_ATTACHMENTS_CUT 5 /* more than <index> attachments: the rest left out */
#define VW_NOTICE_TEXT 6 /* the text of field <index> (a label) could not be read whole */
/* Kinds 7 to 15 are the bodies'. */
#define VW_NOTICE_REPLY_TO 16 /* the reply-to entry list is damaged: its addresses left out */
/* The property dump: a property stream holds more than <index>
 * (VW_PROPERTY_MAX_ENTRIES) entries, the rest left out; it is the stream of
 * the records before the notice. */
#define VW_NOTICE_PROPERTIES_CUT 17
/* Recipient <index>'s attendee properties are damaged (a flags or track
 * status of another type than a 32-bit integer, a track status beyond
 * VW_RESPONSE_NOT_RESPONDED): the attendee is shown by its type alone,
 * without an answer. */
#define VW_NOTICE_ATTENDEE 18

/*
 * Labels of the extended fields, passed to VW_SO_LABEL like the classic
 * ones; their texts belong to the host. An extended document uses the
 * classic labels too, for the fields they name.
 */
#define VW_XLABEL_FROM 79500u
#define VW_XLABEL_SENT 79501u
#define VW_XLABEL_RECEIVED 79502u
#define VW_XLABEL_BCC 79503u
#define VW_XLABEL_ATTACHMENT 79504u
#define VW_XLABEL_START 79505u
#define VW_XLABEL_END 79506u
#define VW_XLABEL_ALL_DAY 79507u
#define VW_XLABEL_RECURRENCE 79508u
#define VW_XLABEL_DUE 79509u
#define VW_XLABEL_STATUS 79510u
#define VW_XLABEL_PERCENT_COMPLETE 79511u
#define VW_XLABEL_DISPLAY_NAME 79512u
#define VW_XLABEL_GIVEN_NAME 79513u
#define VW_XLABEL_MIDDLE_NAME 79514u
#define VW_XLABEL_SURNAME 79515u
#define VW_XLABEL_TITLE 79516u
#define VW_XLABEL_NICKNAME 79517u
#define VW_XLABEL_DEPARTMENT 79518u
#define VW_XLABEL_EMAIL1 79519u
#define VW_XLABEL_EMAIL2 79520u
#define VW_XLABEL_EMAIL3 79521u
#define VW_XLABEL_MOBILE_PHONE 79522u
#define VW_XLABEL_BUSINESS_FAX 79523u
#define VW_XLABEL_WORK_ADDRESS 79524u
#define VW_XLABEL_HOME_ADDRESS 79525u
#define VW_XLABEL_BIRTHDAY 79526u    /* a date, YYYY-MM-DD */
#define VW_XLABEL_REPLY_TO 79527u    /* parties of VW_ROLE_REPLY_TO, or the stored names */
#define VW_XLABEL_CREATED 79528u     /* the item's creation time, RFC 3339 UTC */
#define VW_XLABEL_MODIFIED 79529u    /* its last modification time, RFC 3339 UTC */
#define VW_XLABEL_ANNIVERSARY 79530u /* a date, YYYY-MM-DD */
/* A meeting response's answer, or a cancellation: "Accepted", "Tentative",
 * "Declined", "Canceled" (VwExtendedArea.meeting). */
#define VW_XLABEL_RESPONSE 79531u
/* An appointment's or a meeting item's attendees, parties of
 * VW_ROLE_ORGANIZER, _REQUIRED, _OPTIONAL and _RESOURCE, each followed by its
 * answer (VW_SPAN_RESPONSE) where it stores one. */
#define VW_XLABEL_ORGANIZER 79532u
#define VW_XLABEL_REQUIRED 79533u
#define VW_XLABEL_OPTIONAL 79534u
#define VW_XLABEL_RESOURCES 79535u
#define VW_XLABEL_FIRST VW_XLABEL_FROM
#define VW_XLABEL_LAST VW_XLABEL_RESOURCES

/* The types of the extended routines. */
typedef int32_t(VW_CDECL *SoSpanBeginFn)(uint32_t kind, uint32_t value, VwWord user1, VwWord user2);
typedef int32_t(VW_CDECL *SoSpanEndFn)(uint32_t kind, uint32_t zero, VwWord user1, VwWord user2);
typedef int32_t(VW_CDECL *SoAttachmentFn)(const AttachmentRecord *record, VwWord user1,
                                          VwWord user2);
typedef int32_t(VW_CDECL *SoNoticeFn)(uint32_t kind, uint32_t index, VwWord user1, VwWord user2);
typedef int32_t(VW_CDECL *SoPartFn)(const PartRecord *record, VwWord user1, VwWord user2);
typedef int32_t(VW_CDECL *SoPropertyFn)(const PropertyRecord *record, VwWord user1, VwWord user2);

VW_END_DECLS

#endif /* MSGFILTER_EXTENDED_H */
