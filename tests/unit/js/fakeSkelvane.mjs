// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for Skelvane's web service on loopback: it keeps every request and answers each
// target with the body it was given, framed as the service frames its replies.
import http from 'node:http';

export class FakeSkelvane {
    #server;
    #answers = new Map();
    #held = [];
    requests = [];

    // Answers requests to `target` ("GET /ListPrinters"; the query is not part of it) with
    // `body`, an object sent as JSON or a string sent as it is. `null` holds the request
    // unanswered until close().
    answer(target, body) {
        this.#answers.set(target, body);
    }

    async listen() {
        this.#server = http.createServer((request, response) => this.#serve(request, response));
        await new Promise((resolve) => this.#server.listen(0, '127.0.0.1', resolve));
        return this.#server.address().port;
    }

    async close() {
        for (const response of this.#held)
            response.destroy();
        this.#server.closeAllConnections?.();
        await new Promise((resolve) => this.#server.close(resolve));
    }

    #serve(request, response) {
        const chunks = [];
        request.on('data', (chunk) => chunks.push(chunk));
        request.on('end', () => {
            const body = Buffer.concat(chunks);
            this.requests.push({
                method: request.method,
                url: request.url,
                headers: request.headers,
                body: body.toString('utf8'),
                bytes: body,
            });
            const target = `${request.method} ${request.url.split('?')[0]}`;
            const answer = this.#answers.has(target) ? this.#answers.get(target) : '';
            if (answer === null) {
                this.#held.push(response);
                return;
            }
            const text = typeof answer === 'string' ? answer : JSON.stringify(answer);
            response.writeHead(200, {
                'Access-Control-Allow-Origin': '*',
                'Access-Control-Allow-Headers': '*',
                'Content-Type': 'application/json',
                'Content-Length': Buffer.byteLength(text),
                Connection: 'close',
            });
            response.end(text);
        });
    }
}
