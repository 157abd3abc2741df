// Loaded before every test file. `waitFor` and the `findBy` queries wait for what the page does,
// not for a time: on a loaded machine a step the page takes in milliseconds can take seconds, so
// they give up only shortly before the test's own bound (`testTimeout`), with their own message.
import { configure } from '@testing-library/react';

export const WAIT_BOUND_MS = 25000;

configure({ asyncUtilTimeout: WAIT_BOUND_MS });
