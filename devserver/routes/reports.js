'use strict';
const { HttpError } = require('../lib/http_error');
const { newId } = require('../lib/store');

function storeMedia(ctx, form) {
  const file = form.files.find((f) => f.field === 'media');
  if (!file) throw new HttpError(400, ['MEDIA_REQUIRED']);
  const name = `${newId()}-${file.filename.replace(/[^A-Za-z0-9._-]/g, '_')}`;
  ctx.store.uploads.set(name, { contentType: file.contentType, content: file.content });
  return `${ctx.origin}/media/uploads/${name}`;
}

function typeField(form) {
  const type = form.fields.type;
  if (type !== '0' && type !== '1') throw new HttpError(400, ['TYPE_MUST_BE_0_OR_1']);
  return Number(type);
}

function textField(form, name) {
  const value = form.fields[name];
  if (typeof value !== 'string' || value.trim() === '') throw new HttpError(400, [`${name.toUpperCase()}_REQUIRED`]);
  return value;
}

function register(router) {
  router.add('POST', '/reports/create', (ctx) => {
    const user = ctx.user();
    const form = ctx.multipart();
    const report = {
      type: typeField(form),
      user: user._id,
      to: textField(form, 'to'),
      description: textField(form, 'description'),
      media: storeMedia(ctx, form),
      date: new Date().toISOString(),
      status: 0,
      _id: newId(),
    };
    if (!ctx.store.users.some((u) => u._id === report.to)) throw new HttpError(404, 'USER_NOT_FOUND');
    if (ctx.store.reports.some((r) => r.user === report.user && r.to === report.to)) throw new HttpError(409, 'REPORT_EXISTS');
    ctx.store.reports.push(report);
    return { status: 201, body: report };
  });

  router.add('POST', '/reports/create-bug-report', (ctx) => {
    const user = ctx.user();
    const form = ctx.multipart();
    const report = {
      type: typeField(form),
      user: user._id,
      description: textField(form, 'description'),
      media: storeMedia(ctx, form),
      date: new Date().toISOString(),
      status: 0,
      _id: newId(),
    };
    ctx.store.bugReports.push(report);
    return { status: 201, body: report };
  });
}

module.exports = { register };
