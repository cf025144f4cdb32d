// SPDX-License-Identifier: GPL-3.0-or-later
// Skelvane's web service from a web page or from Node: a dependency-free ES module.
//
//   import { Skelvane } from './skelvane.js';
//   const skelvane = new Skelvane({ token: "the token from Skelvane's Connections tab" });
//   await skelvane.print({ printer: 'Shipping Desk 4', data: '^XA^FDHello^FS^XZ',
//                          contentType: 'x-application/zpl' });
//
// Every method returns a promise. It rejects with a SkelvaneError when Skelvane answers with an
// error (its ErrorDescription is the message), when nothing listens on the port, or when no
// answer comes within the time-out.

const DefaultPort = 6632;
const DefaultTimeoutMs = 30000;

// Content types the service takes for inline data, by file extension.
const ContentTypes = {
    zpl: 'x-application/zpl',
    epl: 'x-application/epl',
    tspl: 'x-application/tspl',
    dpl: 'x-application/dpl',
    cpl: 'x-application/cpl',
    pdf: 'application/pdf',
};

export class SkelvaneError extends Error {
    // description: the service's ErrorDescription, or null when the trouble was not Skelvane's
    // answer (nothing listening, a time-out, an unreadable reply, data that is not text).
    // reply: the service's whole reply object, when there was one.
    constructor(message, { description = null, reply = null, cause } = {}) {
        super(message, cause === undefined ? undefined : { cause });
        this.name = 'SkelvaneError';
        this.description = description;
        this.reply = reply;
    }
}

export class Skelvane {
    #origin;
    #port;
    #token;
    #timeoutMs;

    // port: the web service's port (Skelvane's Connections tab; 6632 unless changed there).
    // token: the web service's token, needed to print; sent in the Auth-Token header.
    // host: where Skelvane runs; it listens on this computer only.
    // timeoutMs: how long any one request may take, printing included (a print is answered once
    //   the label has been handed to the printer's queue, or when the user has chosen a printer
    //   if Skelvane asks for one).
    constructor({
        port = DefaultPort,
        token = '',
        host = '127.0.0.1',
        timeoutMs = DefaultTimeoutMs,
    } = {}) {
        this.#port = Number(port);
        this.#token = String(token ?? '');
        this.#timeoutMs = Number(timeoutMs);
        const bracketed = host.includes(':') && !host.startsWith('[') ? `[${host}]` : host;
        this.#origin = `http://${bracketed}:${this.#port}`;
    }

    get port() {
        return this.#port;
    }

    // The label printers Skelvane offers: [{ PrinterName, DisplayName }], PrinterName being the
    // CUPS queue. Other methods name a printer by its DisplayName.
    async listPrinters() {
        return this.#request('GET', 'ListPrinters');
    }

    // The printer chosen in Skelvane's settings, { PrinterName, DisplayName }, or null when none
    // is chosen.
    async selectedPrinter() {
        const reply = await this.#request('GET', 'SelectedPrinter');
        if (reply.PrinterName === 'Not Set' && reply.DisplayName === 'Not Set')
            return null;
        return { PrinterName: reply.PrinterName, DisplayName: reply.DisplayName };
    }

    // The label sizes of a printer (by DisplayName): [{ DisplayName, InternalName }]. print()
    // takes a size by its DisplayName.
    async paperSizes(printer) {
        return this.#request('POST', 'PaperSizes', { body: { Printer: printer } });
    }

    // Prints one label file and resolves with Skelvane's reply ({ Status: 'Success' }) once the
    // file is in the printer's queue.
    //   printer: a DisplayName; without it, the printer of Skelvane's settings (or its choice).
    //   size: a size's DisplayName; without it, the size of Skelvane's settings.
    //   data: the file itself: a string, a Blob or File, an ArrayBuffer or a typed array. It
    //     travels as text, so its bytes must be UTF-8 (every ZPL, EPL, TSPL, DPL and CPL file
    //     written as text is); binary files, such as most PDFs, go by `url` instead.
    //   contentType: what `data` is, e.g. 'x-application/zpl' or 'application/pdf'; taken from
    //     a File's extension when not given.
    //   url: the address Skelvane downloads the file from, when there is no `data`.
    //   notify, sender: the title and sender of the desktop notification.
    //   key: any text of up to 200 characters naming this print, e.g. an order number. Skelvane
    //     prints a key once a day: the same key again prints nothing and resolves (or rejects)
    //     as the first print did, waiting for it if it is still running. So a print whose
    //     answer timed out can be sent again safely with its key. Without a key, every call
    //     prints.
    async print(options = {}) {
        return this.#request('POST', 'Print', { body: await printBody(options) });
    }

    // The pictures of what print() would send to the printer, printing nothing: resolves with
    // { Labels, Skipped }, Labels holding one PNG per label as a data: URL (for an <img>'s src),
    // in the printer's dots, and Skipped the commands that were not drawn, e.g. ['^XY'].
    // Takes what print() takes; only ZPL given as `data` can be previewed (no `url`), and
    // notify, sender and key are not used.
    async preview(options = {}) {
        const reply = await this.#request('POST', 'Preview', { body: await printBody(options) });
        return { Labels: reply.Labels ?? [], Skipped: reply.Skipped ?? [] };
    }

    // Where a print job is: { Status: 'Success', State, Reason }. An id Skelvane does not know
    // is an error ("Unknown Job").
    async jobStatus(id) {
        return this.#request('GET', `JobStatus?Id=${encodeURIComponent(id)}`);
    }

    // How a printer (by DisplayName) says it stands, asked when Skelvane may ask it:
    // { Status: 'Success', State, Reasons, LabelsRemaining }. State is one of 'ready',
    // 'paper-out', 'ribbon-out', 'head-open', 'paused', 'error' or 'unknown' (the printer does
    // not answer); Reasons lists every condition it reports; LabelsRemaining, the labels it still
    // has to print, is left out when the printer does not say.
    async printerStatus(printer) {
        return this.#request('GET', `PrinterStatus?Printer=${encodeURIComponent(printer)}`);
    }

    async #request(method, target, { body } = {}) {
        const headers = {};
        if (this.#token !== '')
            headers['Auth-Token'] = this.#token;
        if (body !== undefined)
            headers['Content-Type'] = 'application/json';
        const controller = new AbortController();
        let timedOut = false;
        const timer = setTimeout(() => {
            timedOut = true;
            controller.abort();
        }, this.#timeoutMs);
        let response;
        let text;
        try {
            response = await fetch(`${this.#origin}/${target}`, {
                method,
                headers,
                body: body === undefined ? undefined : JSON.stringify(body),
                signal: controller.signal,
            });
            text = await response.text();
        } catch (cause) {
            if (timedOut) {
                throw new SkelvaneError(
                    `Skelvane did not answer within ${this.#timeoutMs} ms`, { cause });
            }
            // A browser says the same when it blocks the request itself (see README.md).
            throw new SkelvaneError(`Skelvane is not running on port ${this.#port}`, { cause });
        } finally {
            clearTimeout(timer);
        }
        const name = target.split('?')[0];
        if (!response.ok)
            throw new SkelvaneError(`Skelvane answered ${name} with HTTP status ${response.status}`);
        // The service answers a request it does not know with nothing at all.
        if (text === '')
            throw new SkelvaneError(`Skelvane does not know ${name}; is it an older version?`);
        let reply;
        try {
            reply = JSON.parse(text);
        } catch (cause) {
            throw new SkelvaneError(`Skelvane's answer to ${name} is not JSON`, { cause });
        }
        if (reply !== null && typeof reply === 'object' && reply.Status === 'Error') {
            const description = String(reply.ErrorDescription ?? '');
            throw new SkelvaneError(description || `Skelvane could not do ${name}`, {
                description,
                reply,
            });
        }
        return reply;
    }
}

// The body of a print or a preview.
async function printBody({ printer, size, data, contentType, url, notify, sender, key } = {}) {
    const body = {};
    if (printer !== undefined)
        body.Printer = printer;
    if (size !== undefined)
        body.PaperSize = size;
    if (data !== undefined) {
        body.Data = await asText(data);
        const type = contentType ?? contentTypeOf(data);
        if (type !== undefined)
            body.ContentType = type;
    } else if (url !== undefined) {
        body.URL = url;
    }
    if (notify !== undefined)
        body.Notify = notify;
    if (sender !== undefined)
        body.Sender = sender;
    if (key !== undefined)
        body.Key = String(key);
    return body;
}

// The file's bytes as the string whose UTF-8 form they are; Skelvane writes that form out again,
// so the printer gets the very bytes. A byte-order mark is kept.
async function asText(data) {
    if (typeof data === 'string')
        return data;
    let bytes;
    if (typeof Blob !== 'undefined' && data instanceof Blob)
        bytes = new Uint8Array(await data.arrayBuffer());
    else if (data instanceof ArrayBuffer)
        bytes = new Uint8Array(data);
    else if (ArrayBuffer.isView(data))
        bytes = new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    else
        throw new SkelvaneError('Give data as a string, a Blob, an ArrayBuffer or a typed array');
    try {
        return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
    } catch (cause) {
        throw new SkelvaneError(
            'This file is not text, so it cannot travel as data: give Skelvane its address ' +
                '(url) instead',
            { cause });
    }
}

function contentTypeOf(data) {
    const name = typeof data?.name === 'string' ? data.name : '';
    const dot = name.lastIndexOf('.');
    return dot < 0 ? undefined : ContentTypes[name.slice(dot + 1).toLowerCase()];
}
