// SPDX-License-Identifier: GPL-3.0-or-later
// The JavaScript client against a stand-in service: what each method sends, what it gives back,
// and how it fails. Run with `node --test`.
import assert from 'node:assert/strict';
import { File } from 'node:buffer';
import net from 'node:net';
import { afterEach, beforeEach, describe, test } from 'node:test';

import { Skelvane, SkelvaneError } from '../../../clients/js/skelvane.js';
import { FakeSkelvane } from './fakeSkelvane.mjs';

const Token = 'Desk-Token-7f3a';
const Success = { Status: 'Success' };

let fake;
let skelvane;

beforeEach(async () => {
    fake = new FakeSkelvane();
    const port = await fake.listen();
    // Generous: no test waits for this time-out, and a loaded machine may be slow to answer.
    skelvane = new Skelvane({ port, token: Token, timeoutMs: 20000 });
});

afterEach(async () => {
    await fake.close();
});

// A port on loopback that nothing listens on.
async function closedPort() {
    const probe = net.createServer();
    await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
    const { port } = probe.address();
    await new Promise((resolve) => probe.close(resolve));
    return port;
}

async function rejection(promise) {
    try {
        await promise;
    } catch (error) {
        return error;
    }
    assert.fail('the promise was fulfilled');
}

describe('SkelvaneRequests', () => {
    const cases = [
        {
            name: 'listPrintersIsAGet',
            call: (s) => s.listPrinters(),
            method: 'GET',
            url: '/ListPrinters',
            body: '',
        },
        {
            name: 'selectedPrinterIsAGet',
            call: (s) => s.selectedPrinter(),
            method: 'GET',
            url: '/SelectedPrinter',
            body: '',
            answer: { PrinterName: 'Desk4', DisplayName: 'Desk 4', Status: 'Success' },
        },
        {
            name: 'paperSizesPostsThePrinter',
            call: (s) => s.paperSizes('Shipping Desk 4'),
            method: 'POST',
            url: '/PaperSizes',
            body: '{"Printer":"Shipping Desk 4"}',
        },
        {
            name: 'printSendsEveryMemberGiven',
            call: (s) =>
                s.print({
                    printer: 'Shipping Desk 4',
                    size: '4.00x6.00"',
                    data: '^XA^FDOrder 1182^FS^XZ\r\n',
                    contentType: 'x-application/zpl',
                    notify: 'Order 1182',
                    sender: 'Shop',
                }),
            method: 'POST',
            url: '/Print',
            body:
                '{"Printer":"Shipping Desk 4","PaperSize":"4.00x6.00\\"",' +
                '"Data":"^XA^FDOrder 1182^FS^XZ\\r\\n","ContentType":"x-application/zpl",' +
                '"Notify":"Order 1182","Sender":"Shop"}',
            answer: Success,
        },
        {
            name: 'printByAddress',
            call: (s) => s.print({ url: 'https://shop.test/labels/1182.zpl' }),
            method: 'POST',
            url: '/Print',
            body: '{"URL":"https://shop.test/labels/1182.zpl"}',
            answer: Success,
        },
        {
            name: 'printWithKeySendsItForTheServiceToPrintOnce',
            call: (s) => s.print({ url: 'https://shop.test/labels/1182.zpl', key: 'order-1182/1' }),
            method: 'POST',
            url: '/Print',
            body: '{"URL":"https://shop.test/labels/1182.zpl","Key":"order-1182/1"}',
            answer: Success,
        },
        {
            name: 'printWithDataAndAddressSendsTheDataAlone',
            call: (s) => s.print({ data: '^XA^XZ', contentType: 'x-application/zpl', url: 'x' }),
            method: 'POST',
            url: '/Print',
            body: '{"Data":"^XA^XZ","ContentType":"x-application/zpl"}',
            answer: Success,
        },
        {
            name: 'previewSendsWhatPrintWouldSend',
            call: (s) =>
                s.preview({
                    printer: 'Shipping Desk 4',
                    size: '2.00x1.00',
                    data: new File(['^XA^FDOrder 1182^FS^XZ'], 'order.zpl'),
                }),
            method: 'POST',
            url: '/Preview',
            body:
                '{"Printer":"Shipping Desk 4","PaperSize":"2.00x1.00",' +
                '"Data":"^XA^FDOrder 1182^FS^XZ","ContentType":"x-application/zpl"}',
            answer: { Status: 'Success', Labels: [], Skipped: [] },
        },
        {
            name: 'printerStatusAsksForThePrinterByItsEncodedName',
            call: (s) => s.printerStatus('Desk 4 & 5/100%'),
            method: 'GET',
            url: '/PrinterStatus?Printer=Desk%204%20%26%205%2F100%25',
            body: '',
            answer: { Status: 'Success', State: 'ready', Reasons: [], LabelsRemaining: 0 },
        },
        {
            name: 'jobStatusAsksForTheId',
            call: (s) => s.jobStatus(42),
            method: 'GET',
            url: '/JobStatus?Id=42',
            body: '',
            answer: { Status: 'Success', State: 'completed', Reason: '' },
        },
    ];
    for (const c of cases) {
        test(c.name, async () => {
            fake.answer(`${c.method} ${c.url.split('?')[0]}`, c.answer ?? []);
            await c.call(skelvane);
            assert.equal(fake.requests.length, 1);
            const [request] = fake.requests;
            assert.equal(request.method, c.method);
            assert.equal(request.url, c.url);
            assert.equal(request.headers['auth-token'], Token);
            assert.equal(request.headers['content-type'], c.body ? 'application/json' : undefined);
            assert.equal(request.body, c.body);
        });
    }

    test('withoutTokenNoAuthTokenHeaderIsSent', async () => {
        fake.answer('GET /ListPrinters', []);
        await new Skelvane({ port: skelvane.port }).listPrinters();
        assert.equal(fake.requests[0].headers['auth-token'], undefined);
    });
});

describe('SkelvaneReplies', () => {
    test('repliesComeBackAsTheServiceSentThem', async () => {
        const printers = [
            { PrinterName: 'Desk4', DisplayName: 'Shipping Desk 4' },
            { PrinterName: 'Desk5', DisplayName: 'Shipping Desk 5' },
        ];
        const sizes = [{ DisplayName: '4.00x6.00"', InternalName: 'w288h432' }];
        const state = { Status: 'Success', State: 'Printing', Reason: 'job-printing' };
        fake.answer('GET /ListPrinters', printers);
        fake.answer('POST /PaperSizes', sizes);
        const printerState = {
            Status: 'Success',
            State: 'paper-out',
            Reasons: ['paper-out', 'pause'],
            LabelsRemaining: 3,
        };
        fake.answer('GET /JobStatus', state);
        fake.answer('GET /PrinterStatus', printerState);
        fake.answer('POST /Print', Success);
        assert.deepEqual(await skelvane.listPrinters(), printers);
        assert.deepEqual(await skelvane.paperSizes('Shipping Desk 4'), sizes);
        assert.deepEqual(await skelvane.jobStatus(7), state);
        assert.deepEqual(await skelvane.printerStatus('Shipping Desk 4'), printerState);
        assert.deepEqual(await skelvane.print({ data: '^XA^XZ', contentType: 'x' }), Success);
    });

    test('previewResolvesToItsLabelsAndSkippedCommands', async () => {
        const labels = ['data:image/png;base64,iVBORw0KGgo=', 'data:image/png;base64,iVBORw0K'];
        fake.answer('POST /Preview', { Status: 'Success', Labels: labels, Skipped: ['^XY'] });
        assert.deepEqual(await skelvane.preview({ data: '^XA^XZ^XA^XY^XZ' }), {
            Labels: labels,
            Skipped: ['^XY'],
        });
        fake.answer('POST /Preview', {
            Status: 'Error',
            ErrorDescription: 'Only ZPL Labels Can Be Previewed',
        });
        const error = await rejection(
            skelvane.preview({ data: 'N\nP1\n', contentType: 'x-application/epl' }));
        assert.ok(error instanceof SkelvaneError);
        assert.equal(error.description, 'Only ZPL Labels Can Be Previewed');
    });

    test('selectedPrinterIsNullWhenNoneIsSet', async () => {
        fake.answer('GET /SelectedPrinter', {
            PrinterName: 'Desk4',
            DisplayName: 'Shipping Desk 4',
            Status: 'Success',
        });
        assert.deepEqual(await skelvane.selectedPrinter(), {
            PrinterName: 'Desk4',
            DisplayName: 'Shipping Desk 4',
        });
        fake.answer('GET /SelectedPrinter', {
            PrinterName: 'Not Set',
            DisplayName: 'Not Set',
            Status: 'Success',
        });
        assert.equal(await skelvane.selectedPrinter(), null);
    });
});

describe('SkelvaneLabelData', () => {
    test('utf8BytesReachTheServiceUnchangedWithByteOrderMarkAndCrLf', async () => {
        fake.answer('POST /Print', Success);
        const label = Buffer.from('\uFEFF^XA^CI28^FDGröße 5 €^FS\r\n^XZ\r\n', 'utf8');
        const kinds = [
            label,
            label.buffer.slice(label.byteOffset, label.byteOffset + label.length),
            new Blob([label]),
            new File([label], 'order.zpl'),
        ];
        for (const data of kinds)
            await skelvane.print({ data, contentType: 'x-application/zpl' });
        assert.equal(fake.requests.length, kinds.length);
        for (const request of fake.requests) {
            // The service writes the member's text out as UTF-8.
            const data = JSON.parse(request.body).Data;
            assert.deepEqual(Buffer.from(data, 'utf8'), label);
        }
    });

    test('fileExtensionGivesTheContentType', async () => {
        fake.answer('POST /Print', Success);
        const names = {
            'a.zpl': 'x-application/zpl',
            'b.EPL': 'x-application/epl',
            'c.tspl': 'x-application/tspl',
            'd.dpl': 'x-application/dpl',
            'e.cpl': 'x-application/cpl',
            'f.pdf': 'application/pdf',
            'g.txt': undefined,
        };
        for (const name of Object.keys(names))
            await skelvane.print({ data: new File(['%PDF-1.4\n'], name) });
        assert.deepEqual(
            fake.requests.map((r) => JSON.parse(r.body).ContentType),
            Object.values(names));
    });

    test('bytesThatAreNotUtf8AreRefusedBeforeAnythingIsSent', async () => {
        const pdf = Buffer.concat([Buffer.from('%PDF-1.7\n%'), Buffer.from([0xe2, 0xe3, 0xcf, 0xd3])]);
        const error = await rejection(
            skelvane.print({ data: new File([pdf], 'label.pdf'), printer: 'Desk 4' }));
        assert.ok(error instanceof SkelvaneError);
        assert.match(error.message, /not text.*\(url\)/);
        assert.equal(fake.requests.length, 0);
    });
});

describe('SkelvaneErrors', () => {
    test('serviceErrorIsThrownWithItsDescription', async () => {
        const cases = [
            ['POST /Print', (s) => s.print({ data: '^XA^XZ' }), 'Invalid Auth Token'],
            ['POST /PaperSizes', (s) => s.paperSizes('Gone'), 'Printer Not Found'],
            ['GET /JobStatus', (s) => s.jobStatus(99), 'Unknown Job'],
            ['GET /PrinterStatus', (s) => s.printerStatus('Gone'), 'Printer Not Connected'],
        ];
        for (const [target, call, description] of cases) {
            const reply = { ErrorDescription: description, Status: 'Error' };
            fake.answer(target, reply);
            const error = await rejection(call(skelvane));
            assert.ok(error instanceof SkelvaneError, target);
            assert.equal(error.name, 'SkelvaneError');
            assert.equal(error.message, description);
            assert.equal(error.description, description);
            assert.deepEqual(error.reply, reply);
        }
    });

    test('emptyOrUnreadableAnswerIsAnErrorNamingTheRequest', async () => {
        fake.answer('GET /JobStatus', '');
        fake.answer('GET /ListPrinters', '<html>');
        const unknown = await rejection(skelvane.jobStatus(1));
        assert.equal(unknown.message, 'Skelvane does not know JobStatus; is it an older version?');
        assert.equal(unknown.description, null);
        const garbled = await rejection(skelvane.listPrinters());
        assert.equal(garbled.message, "Skelvane's answer to ListPrinters is not JSON");
    });

    test('nothingListeningSaysSkelvaneIsNotRunningOnThePort', async () => {
        const port = await closedPort();
        const started = Date.now();
        const error = await rejection(new Skelvane({ port, token: Token }).listPrinters());
        assert.ok(error instanceof SkelvaneError);
        assert.equal(error.message, `Skelvane is not running on port ${port}`);
        assert.equal(error.description, null);
        // At once rather than after the 30 s time-out; the bound leaves room for a busy machine.
        assert.ok(Date.now() - started < 10000);
    });

    test('noAnswerWithinTheTimeOutIsAnError', async () => {
        fake.answer('POST /Print', null);
        const patient = new Skelvane({ port: skelvane.port, token: Token, timeoutMs: 300 });
        const started = Date.now();
        const error = await rejection(patient.print({ data: '^XA^XZ', contentType: 'x' }));
        const elapsed = Date.now() - started;
        assert.ok(error instanceof SkelvaneError);
        assert.equal(error.message, 'Skelvane did not answer within 300 ms');
        assert.ok(elapsed >= 280 && elapsed < 10000, `${elapsed} ms`);
        assert.equal(fake.requests.length, 1);
    });
});
