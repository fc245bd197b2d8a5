'use strict';
const { HttpError } = require('./http_error');

// Field checks that fail with the service's codes ("NAME_REQUIRED" ...).
function requireString(body, key, { allowEmpty = false } = {}) {
  const value = body[key];
  if (typeof value !== 'string' || (!allowEmpty && value.trim() === '')) throw new HttpError(400, [`${key.toUpperCase()}_REQUIRED`]);
  return value;
}

function requireInt(body, key) {
  const value = body[key];
  if (!Number.isInteger(value)) throw new HttpError(400, [`${key.toUpperCase()}_MUST_BE_AN_INTEGER`]);
  return value;
}

function requireBool(body, key) {
  const value = body[key];
  if (typeof value !== 'boolean') throw new HttpError(400, [`${key.toUpperCase()}_MUST_BE_A_BOOLEAN`]);
  return value;
}

function requireStringArray(body, key) {
  const value = body[key];
  if (!Array.isArray(value) || !value.every((v) => typeof v === 'string')) throw new HttpError(400, [`${key.toUpperCase()}_MUST_BE_A_LIST_OF_TEXTS`]);
  return value;
}

function requireIntArray(body, key) {
  const value = body[key];
  if (!Array.isArray(value) || !value.every(Number.isInteger)) throw new HttpError(400, [`${key.toUpperCase()}_MUST_BE_A_LIST_OF_INTEGERS`]);
  return value;
}

function requireDate(text, code) {
  if (typeof text !== 'string' || Number.isNaN(Date.parse(text))) throw new HttpError(400, code);
  return new Date(text);
}

module.exports = { requireString, requireInt, requireBool, requireStringArray, requireIntArray, requireDate };
