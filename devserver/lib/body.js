'use strict';
const { HttpError } = require('./http_error');

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

function isJson(contentType) {
  return /^application\/(.+\+)?json\b/i.test(contentType || '');
}

function parseJsonBody(contentType, buffer) {
  if (buffer.length === 0) return undefined;
  if (!isJson(contentType)) return undefined;
  try {
    return JSON.parse(buffer.toString('utf8'));
  } catch {
    throw new HttpError(400, 'INVALID_JSON');
  }
}

// Reads a quoted-string or token parameter value; a quoted string takes
// backslash escapes ("\\" and "\"").
function parseDisposition(header) {
  const result = {};
  const re = /;\s*([^=;\s]+)\s*=\s*(?:"((?:\\.|[^"\\])*)"|([^;]*))/g;
  let m;
  while ((m = re.exec(header)) !== null) {
    const value = m[2] !== undefined ? m[2].replace(/\\(.)/g, '$1') : m[3].trim();
    result[m[1].toLowerCase()] = value;
  }
  return result;
}

// multipart/form-data: text fields and file parts (field, file name, type, bytes).
function parseMultipart(contentType, buffer) {
  const match = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType || '');
  if (!match) throw new HttpError(400, 'MISSING_BOUNDARY');
  const delimiter = Buffer.from(`--${match[1] || match[2]}`);
  const fields = {};
  const files = [];
  let position = buffer.indexOf(delimiter);
  if (position < 0) throw new HttpError(400, 'MALFORMED_MULTIPART');
  for (;;) {
    position += delimiter.length;
    if (buffer.slice(position, position + 2).toString() === '--') break;
    position += 2; // CRLF after the delimiter
    const next = buffer.indexOf(delimiter, position);
    if (next < 0) throw new HttpError(400, 'MALFORMED_MULTIPART');
    const part = buffer.slice(position, next - 2); // CRLF before the next delimiter
    const headerEnd = part.indexOf('\r\n\r\n');
    if (headerEnd < 0) throw new HttpError(400, 'MALFORMED_MULTIPART');
    const headers = {};
    for (const line of part.slice(0, headerEnd).toString('utf8').split('\r\n')) {
      const colon = line.indexOf(':');
      if (colon > 0) headers[line.slice(0, colon).trim().toLowerCase()] = line.slice(colon + 1).trim();
    }
    const content = part.slice(headerEnd + 4);
    const disposition = parseDisposition(headers['content-disposition'] || '');
    if (disposition.filename !== undefined) {
      files.push({
        field: disposition.name,
        filename: disposition.filename,
        contentType: headers['content-type'] || 'application/octet-stream',
        size: content.length,
        content,
      });
    } else if (disposition.name !== undefined) {
      fields[disposition.name] = content.toString('utf8');
    }
    position = next;
  }
  return { fields, files };
}

module.exports = { readBody, isJson, parseJsonBody, parseMultipart };
