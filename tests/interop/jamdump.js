// Dumps a JAM base as the independent reader sees it, one JSON document on stdout:
// the fixed header, the index, and for every message its header fields, subfields (bytes as
// latin1 so every byte survives), the raw text bytes (latin1) and the reader's own CRCs.
// Usage: node jamdump.js <node_modules folder> <base path without extension>
'use strict';
const path = require('path');
const fs = require('fs');
const JAM = require(path.join(process.argv[2], 'fidonet-jam'));
const iconv = require(path.join(process.argv[2], 'iconv-lite'));
const base = JAM(process.argv[3]);

function fail(err) {
    process.stdout.write(JSON.stringify({error: String(err)}) + '\n');
    process.exit(1);
}

function decoded(h, jdt) {
    try {
        const header = base.decodeHeader(h);
        let encoding = base.encodingFromHeader(h) || 'cp866';
        if (!iconv.encodingExists(encoding)) encoding = 'cp866';
        return {from: header.from, to: header.to, subj: header.subj,
                text: iconv.decode(jdt.slice(h.Offset, h.Offset + h.TxtLen), encoding)};
    } catch (e) {
        return {error: String(e)};
    }
}

base.readAllHeaders((err, headers) => {
    if (err) return fail(err);
    let jdt = Buffer.alloc(0);
    try { jdt = fs.readFileSync(process.argv[3] + '.jdt'); } catch (e) { /* header-only base */ }
    const fh = base.fixedHeader;
    const out = {
        fixed: {
            datecreated: fh.datecreated, modcounter: fh.modcounter, activemsgs: fh.activemsgs,
            passwordcrc: fh.passwordcrc, basemsgnum: fh.basemsgnum,
        },
        index: base.indexStructure.map(i => ({ToCRC: i.ToCRC, offset: i.offset, num0: i.MessageNum0})),
        messages: headers.map(h => ({
            Revision: h.Revision, TimesRead: h.TimesRead, MSGIDcrc: h.MSGIDcrc, REPLYcrc: h.REPLYcrc,
            ReplyTo: h.ReplyTo, Reply1st: h.Reply1st, ReplyNext: h.ReplyNext,
            DateWritten: h.DateWritten, DateReceived: h.DateReceived, DateProcessed: h.DateProcessed,
            MessageNumber: h.MessageNumber, Attribute: h.Attribute, Attribute2: h.Attribute2,
            Offset: h.Offset, TxtLen: h.TxtLen, PasswordCRC: h.PasswordCRC, Cost: h.Cost,
            Subfields: h.Subfields.map(s => ({id: s.LoID, hi: s.HiID, data: s.Buffer.toString('latin1')})),
            text: jdt.slice(h.Offset, h.Offset + h.TxtLen).toString('latin1'),
            // The reader's own decoding by the CHRS kludge (CP866 without one), as UTF-8 strings.
            decoded: decoded(h, jdt),
        })),
        crcOfAll: base.crc32('All'),
    };
    process.stdout.write(JSON.stringify(out) + '\n');
});
